// An opt-in trace of the moments a key press passes on its way to a MIDI note-on, for the
// external latency measurement (koravi-latency --external --trace) to join to its presses.
//
// On only when the environment variable KORAVI_LATENCY_TRACE names a file at start-up; then
// every Stamp() keeps the moment on CLOCK_MONOTONIC_RAW (the clock jack_get_time() reads on
// Linux), and the whole trace is written to that file as the process exits, one "MARK NS" line
// per moment. Off, a Stamp() is one test of a global flag. Stamps may come from any thread
// (the JACK process callback stamps too); past kCapacity moments the rest are dropped.
#pragma once
#include <cstdint>

namespace koravi::platform::latency_trace {

enum class Mark : uint8_t {
  kNone = 0,
  kKeyDown,      // a key-down event reached the game (the pump that read it)
  kNoteOnSent,   // a note-on handed to the MIDI output
  kNoteOnTaken,  // the JACK process callback wrote a note-on into the port
  kWaitBegin,    // the loop starts waiting for input or the next due moment
  kWaitEnd,
  kDrawBegin,     // a play frame starts being drawn
  kShowBegin,     // the frame goes to the window: upload and copy
  kPresentBegin,  // the window system present (SDL_RenderPresent)
  kPresentEnd,
  kCount
};

// The names written to the file, indexed by Mark.
const char* MarkName(Mark mark);

namespace detail {
extern bool gOn;
void Keep(Mark mark, int64_t ns);
int64_t NowNs();
}  // namespace detail

inline bool On() { return detail::gOn; }
inline void Stamp(Mark mark) {
  if (detail::gOn) detail::Keep(mark, detail::NowNs());
}

inline constexpr int32_t kCapacity = 1 << 20;

}  // namespace koravi::platform::latency_trace
