/*
 * Times a memcpy between two vectors filled before the timing loop, and reports throughput in
 * bytes.
 */
#include "bench/support/frame_copy.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace koravi::bench {
namespace {

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint32_t> src(kFrameBytes / 4, 0x123456), dst(kFrameBytes / 4);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kFrameBytes);
    // Nothing reads dst, so without these two calls the copy could be optimized away.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_MemcpyFrame);

}  // namespace
}  // namespace koravi::bench
