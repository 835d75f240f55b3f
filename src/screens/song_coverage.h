// The coverage line of the song screens: whether the keys set now (the PC key table, a
// connected MIDI keyboard or KM Controller, Auto Shift and Auto Wheel) play every chip of the
// song under the cursor. The chips' slots of a song are found by compiling it (a script) or
// converting it (a MIDI file, with its remembered part and hand) once, and kept per song
// file, so moving the cursor back over a song costs nothing. The last compile is kept whole,
// for the music select's preview of the same song.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "input/key_coverage.h"
#include "play/song_preview.h"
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
  // The compiled song of `entry`: the last compile when it was of that song, else a new one
  // (kept as the last). Its MIDI messages are spaced by `MIDI Delay` as the song menu's are.
  std::shared_ptr<const PreviewSong> CompiledFor(const GameContext& ctx, const SongEntry& entry);

 private:
  const SlotSet& ChipSlots(const GameContext& ctx, const SongEntry& entry);
  static std::string KeyOf(const GameContext& ctx, const SongEntry& entry);
  void Compile(const GameContext& ctx, const SongEntry& entry, const std::string& key);

  std::map<std::string, SlotSet> slots_;  // by song path (and MIDI choice)
  int32_t compiles_ = 0;
  std::string lastKey_;
  std::shared_ptr<PreviewSong> last_;
};

}  // namespace koravi
