// Joins the game's latency trace (src/platform/latency_trace.h) to the presses of an external
// run: each press split into its stages on the one clock, and what the game's main thread was
// doing at the moment the key left the tool.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/latency_trace.h"

namespace koravi::latency {

struct TraceMoment {
  platform::latency_trace::Mark mark;
  int64_t ns;
};

// The moments of a trace file, in time order; empty when it cannot be read.
std::vector<TraceMoment> ReadTrace(const std::string& path);

// One press as the tool saw it; noteOnNs 0 when none came.
struct PressTimes {
  int64_t pressedNs = 0;
  int64_t noteOnNs = 0;
};

enum class Doing { kWaiting, kDrawing, kShowing, kPresenting, kRunning, kUnknown, kCount };
const char* DoingName(Doing doing);

// The stages of one press in ns; -1 where a moment is missing from the trace.
struct PressStages {
  int64_t total = -1;    // press -> note-on at the tool's port
  int64_t toX = -1;      // press -> the tool's own X connection got the event
  int64_t toGame = -1;   // press -> the game's pump read the key
  int64_t toSend = -1;   // that read -> the note-on handed to the MIDI output
  int64_t toCycle = -1;  // the send -> the JACK callback that wrote it into the port
  int64_t toProbe = -1;  // that callback -> the tool's port had it
  Doing doing = Doing::kUnknown;
  int64_t doingLeft = -1;  // press -> the main thread's next change of what it does
};

// `moments` in time order (as ReadTrace gives them), `xSeenNs` ascending. A press takes the
// first of each moment after the one before it, and none past its own note-on or the next
// press.
std::vector<PressStages> JoinTrace(const std::vector<PressTimes>& presses,
                                   const std::vector<int64_t>& xSeenNs,
                                   const std::vector<TraceMoment>& moments);

}  // namespace koravi::latency
