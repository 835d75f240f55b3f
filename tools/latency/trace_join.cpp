/*
 * Splits each key press's delay into stages by matching its press and note-on times with marks
 * from a trace. ReadTrace yields the marks in time order, and JoinTrace searches them by binary
 * search, following the chain key down, note-on sent, note-on taken. A stage with a missing end is
 * -1. The phase marks separately tell what the main thread was doing when the key went down.
 */
#include "tools/latency/trace_join.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <sstream>

namespace koravi::latency {
namespace {

using platform::latency_trace::Mark;

bool MarkFromName(const std::string& name, Mark* mark) {
  for (uint8_t m = 1; m < static_cast<uint8_t>(Mark::kCount); ++m) {
    if (name == platform::latency_trace::MarkName(static_cast<Mark>(m))) {
      *mark = static_cast<Mark>(m);
      return true;
    }
  }
  return false;
}

// The moments of one kind, ascending.
using Times = std::vector<int64_t>;

// The first time at or after `from` and before `until`; -1 when none.
int64_t FirstIn(const Times& times, int64_t from, int64_t until) {
  const auto it = std::lower_bound(times.begin(), times.end(), from);
  return it != times.end() && *it < until ? *it : -1;
}

// Negative times mean "not found", so a missing end gives -1 instead of a bogus difference.
int64_t Span(int64_t from, int64_t to) { return from < 0 || to < 0 ? -1 : to - from; }

// What a phase mark says the main thread does from then on, up to the next phase mark.
struct Phase {
  Mark begins;
  Doing doing;
};
constexpr Phase kPhases[] = {
    {Mark::kWaitBegin, Doing::kWaiting},       {Mark::kWaitEnd, Doing::kRunning},
    {Mark::kDrawBegin, Doing::kDrawing},       {Mark::kShowBegin, Doing::kShowing},
    {Mark::kPresentBegin, Doing::kPresenting}, {Mark::kPresentEnd, Doing::kRunning},
};

}  // namespace

const char* DoingName(Doing doing) {
  // Indexed by Doing's value: the assert checks only the count, so the order must follow the enum
  // by hand.
  static constexpr const char* kNames[] = {"waiting",    "drawing", "uploading",
                                           "presenting", "running", "unknown"};
  static_assert(std::size(kNames) == static_cast<size_t>(Doing::kCount));
  return kNames[static_cast<size_t>(doing)];
}

std::vector<TraceMoment> ReadTrace(const std::string& path) {
  std::vector<TraceMoment> moments;
  std::ifstream in(path);
  std::string name;
  long long ns = 0;
  // Reading ends at the first entry that does not parse; unknown mark names are skipped. A file
  // that cannot be opened gives an empty list.
  while (in >> name >> ns) {
    Mark mark;
    if (MarkFromName(name, &mark)) moments.push_back({mark, ns});
  }
  // Stable, so marks with equal times keep their file order, which decides the phase in force at
  // that time.
  std::stable_sort(moments.begin(), moments.end(),
                   [](const TraceMoment& a, const TraceMoment& b) { return a.ns < b.ns; });
  return moments;
}

std::vector<PressStages> JoinTrace(const std::vector<PressTimes>& presses,
                                   const std::vector<int64_t>& xSeenNs,
                                   const std::vector<TraceMoment>& moments) {
  std::array<Times, static_cast<size_t>(Mark::kCount)> byMark;
  Times phaseTimes;
  std::vector<Mark> phaseMarks;
  for (const TraceMoment& m : moments) {
    byMark[static_cast<size_t>(m.mark)].push_back(m.ns);
    for (const Phase& p : kPhases) {
      if (p.begins == m.mark) {
        phaseTimes.push_back(m.ns);
        phaseMarks.push_back(m.mark);
      }
    }
  }
  auto of = [&](Mark m) -> const Times& { return byMark[static_cast<size_t>(m)]; };

  std::vector<PressStages> out;
  for (size_t i = 0; i < presses.size(); ++i) {
    const PressTimes& p = presses[i];
    // The next press bounds the search, so presses and xSeenNs must both be ascending.
    const int64_t next = i + 1 < presses.size() ? presses[i + 1].pressedNs : INT64_MAX;
    // FirstIn excludes its upper bound; the +1 admits a mark at the very time of the note-on.
    const int64_t limit = p.noteOnNs > 0 ? p.noteOnNs + 1 : next;
    PressStages s;
    s.total = p.noteOnNs > 0 ? p.noteOnNs - p.pressedNs : -1;
    s.toX = Span(p.pressedNs, FirstIn(xSeenNs, p.pressedNs, next));
    // Each search starts at the mark before it. Pressed at 1000, key 2000, sent 2600, taken 4000,
    // note-on 5000 gives 1000, 600, 1400 and 1000, which add up to the total of 4000.
    const int64_t key = FirstIn(of(Mark::kKeyDown), p.pressedNs, limit);
    const int64_t sent = key < 0 ? -1 : FirstIn(of(Mark::kNoteOnSent), key, limit);
    const int64_t taken = sent < 0 ? -1 : FirstIn(of(Mark::kNoteOnTaken), sent, limit);
    s.toGame = Span(p.pressedNs, key);
    s.toSend = Span(key, sent);
    s.toCycle = Span(sent, taken);
    s.toProbe = p.noteOnNs > 0 ? Span(taken, p.noteOnNs) : -1;
    // The first phase mark after the press; the one before it is in force, even if it fell exactly
    // on the press.
    const auto at = std::upper_bound(phaseTimes.begin(), phaseTimes.end(), p.pressedNs);
    if (at != phaseTimes.begin()) {
      const Mark mark = phaseMarks[static_cast<size_t>(at - phaseTimes.begin() - 1)];
      for (const Phase& phase : kPhases)
        if (phase.begins == mark) s.doing = phase.doing;
    }
    if (at != phaseTimes.end()) s.doingLeft = *at - p.pressedNs;
    out.push_back(s);
  }
  return out;
}

}  // namespace koravi::latency
