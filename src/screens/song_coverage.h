// The coverage line of the song screens: whether the keys set now (the PC key table, a
// connected MIDI keyboard or KM Controller, Auto Shift and Auto Wheel) play every chip of the
// song under the cursor. The chips' slots of a song are found by compiling it (a script) or
// converting it (a MIDI file, with its remembered part and hand) once, and kept per song
// file, so moving the cursor back over a song costs nothing.
#pragma once
#include <map>
#include <string>

#include "input/key_coverage.h"
#include "screens/game_context.h"
#include "songs/song_table.h"

namespace koravi {

// The devices the context has connected now.
KeySources ConnectedKeySources(const GameContext& ctx);

// The slots of the chips of a compiled song.
SlotSet ChipSlotsOf(const CompiledSong& song);

class SongCoverage {
 public:
  // The line for `entry` under the context's settings and devices now.
  std::string LineFor(const GameContext& ctx, const SongEntry& entry);
  int32_t Compiles() const { return compiles_; }

 private:
  const SlotSet& ChipSlots(const GameContext& ctx, const SongEntry& entry);

  std::map<std::string, SlotSet> slots_;  // by song path (and MIDI choice)
  int32_t compiles_ = 0;
};

}  // namespace koravi
