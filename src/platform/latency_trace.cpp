#include "platform/latency_trace.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

namespace koravi::platform::latency_trace {
namespace {

struct Moment {
  std::atomic<uint8_t> mark{0};  // stored last: a slot still being written reads as empty
  int64_t ns = 0;
};

struct Trace {
  std::string path;
  std::unique_ptr<Moment[]> moments{new Moment[kCapacity]};
  std::atomic<int32_t> used{0};
};

Trace* gTrace = nullptr;

// At exit, after main returned: a JACK thread still running may stamp meanwhile; what it
// stamps after the count was read is not written.
void WriteOut() {
  std::FILE* out = std::fopen(gTrace->path.c_str(), "w");
  if (out == nullptr) return;
  const int32_t used = std::min(gTrace->used.load(), kCapacity);
  for (int32_t i = 0; i < used; ++i) {
    const Moment& m = gTrace->moments[i];
    const uint8_t mark = m.mark.load(std::memory_order_acquire);
    if (mark == 0 || mark >= static_cast<uint8_t>(Mark::kCount)) continue;
    std::fprintf(out, "%s %lld\n", MarkName(static_cast<Mark>(mark)), static_cast<long long>(m.ns));
  }
  std::fclose(out);
}

bool StartFromEnvironment() {
  const char* path = std::getenv("KORAVI_LATENCY_TRACE");
  if (path == nullptr || *path == '\0') return false;
  gTrace = new Trace;  // lives to the end of the process: the JACK thread may outlive main
  gTrace->path = path;
  std::atexit(&WriteOut);
  return true;
}

}  // namespace

namespace detail {

bool gOn = StartFromEnvironment();

void Keep(Mark mark, int64_t ns) {
  const int32_t i = gTrace->used.fetch_add(1, std::memory_order_relaxed);
  if (i >= kCapacity) return;
  Moment& m = gTrace->moments[i];
  m.ns = ns;
  m.mark.store(static_cast<uint8_t>(mark), std::memory_order_release);
}

int64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC_RAW, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

}  // namespace detail

const char* MarkName(Mark mark) {
  static constexpr const char* kNames[] = {
      "none",     "key_down",   "note_on_sent", "note_on_taken", "wait_begin",
      "wait_end", "draw_begin", "show_begin",   "present_begin", "present_end"};
  static_assert(std::size(kNames) == static_cast<size_t>(Mark::kCount));
  return kNames[static_cast<size_t>(mark)];
}

}  // namespace koravi::platform::latency_trace
