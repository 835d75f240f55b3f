// Counts every heap allocation of the benchmark process, so a benchmark can report how many
// allocations its measured work made (the play frame and the device polls must make none).
// Link allocation_counter.cpp into the benchmark binary to replace the global operator new.
#pragma once
#include <cstdint>

namespace koravi::bench {

int64_t AllocationCount();

}  // namespace koravi::bench
