// A stretch of a compiled song played for listening, a pass at a time on the caller's
// thread: the sound VIEW MODE makes from a position (every chip played for the player, the
// automatic notes and the song's MIDI messages), through the play's own engine and the
// game's MIDI output, with no screen, no keys and no waves. The caller drives it with the
// song time it wants reached (the music select's preview owns the clock and the fades).
//
// Invariant: between Start and Stop the output is open and every message goes through the
// caller's MidiOut; Stop (also from the destructor) leaves no note sounding, the expression
// level back at 100 and the port closed, as a play leaves it.
#pragma once
#include <cstdint>
#include <memory>

#include "input/input.h"
#include "midi/midi_out.h"
#include "platform/platform.h"
#include "script/compiled_song.h"
#include "script/song_header.h"
#include "settings/settings.h"

namespace koravi {

// A compiled song with the header its compile filled in.
struct PreviewSong {
  SongHeader header{};
  CompiledSong song;
};

// What a preview plays through. The input devices are only there because the play engine is
// built with them; a preview reads no keys.
struct PreviewParts {
  const Settings& settings;
  platform::Platform& platform;
  InputDevices input;
  MidiOut* midiOut;  // null: nothing to play through, and Start fails
};

// Where a preview starts: the song time of its first chip (secret chips do not count), or 0
// for a song without one.
int32_t PreviewStartMs(const CompiledSong& song);

class SongPreview {
 public:
  SongPreview(const PreviewParts& parts, std::shared_ptr<const PreviewSong> song);
  ~SongPreview();
  SongPreview(const SongPreview&) = delete;
  SongPreview& operator=(const SongPreview&) = delete;

  // Opens the output (with the song's reset) at expression level `levelPercent`, sends what
  // the song sets up before `fromMs` (tempo, instruments, controllers), and sets the song
  // time to just before `fromMs`. False (and nothing open) when `MIDI Output` is off, there is
  // no output or the port would not open.
  bool Start(int32_t fromMs, int32_t levelPercent);
  // Runs the song from the last time reached up to `songMs` (never backwards). False once the
  // song has ended there; the caller then stops.
  bool Advance(int32_t songMs);
  // The loudness of every channel, as MidiOut::SetExpressionLevel.
  void SetLevel(int32_t percent);
  // All notes off, every queued note dropped, the expression back at 100, the output closed.
  void Stop();
  bool Playing() const { return playing_; }

 private:
  struct Engine;
  PreviewParts parts_;
  std::shared_ptr<const PreviewSong> song_;
  std::unique_ptr<Engine> engine_;
  int32_t previousMs_ = 0;
  bool playing_ = false;
};

}  // namespace koravi
