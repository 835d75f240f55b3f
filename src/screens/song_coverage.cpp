#include "screens/song_coverage.h"

#include "input/midi_keyboard_input.h"
#include "input/km_controller.h"
#include "script/compiler.h"
#include "songs/midi_song.h"

namespace koravi {

KeySources ConnectedKeySources(const GameContext& ctx) {
  const GameServices& s = ctx.services;
  const Settings& settings = ctx.session.settings;
  KeySources sources;
  sources.midiKeyboard = settings.midiInput && s.midiKeyboard != nullptr &&
                         s.midiKeyboard->IsOpen() && s.midiKeyboard->OpenHandleCount() > 0;
  sources.km1 = settings.kmController && s.km1 != nullptr && s.km1->IsOpened();
  sources.km2 = settings.kmController && s.km2 != nullptr && s.km2->IsOpened();
  return sources;
}

SlotSet ChipSlotsOf(const CompiledSong& song) {
  SlotSet slots;
  for (const ChipEvent* chip : song.Chips()) {
    const int32_t slot = chip->slot;
    if (slot >= 0 && slot < kCoverageSlots) slots.set(static_cast<size_t>(slot));
  }
  return slots;
}

const SlotSet& SongCoverage::ChipSlots(const GameContext& ctx, const SongEntry& entry) {
  const std::string path = entry.folder + entry.fileName;
  const bool midi = IsMidiSongName(entry.fileName);
  const MidiSongChoice choice =
      midi ? RememberedChoice(ctx.session.settings, entry.fileName) : MidiSongChoice{};
  const std::string key = path + "|" + SongRecordFileName(entry.fileName, choice);
  auto it = slots_.find(key);
  if (it != slots_.end()) return it->second;
  ++compiles_;
  SongHeader header{};
  ResetSongHeader(&header);  // the compile's precondition (the tempo it starts from)
  ScriptErrors errors;
  CompiledSong song;
  CompileContext compile{header, errors, ChoiceIndex(ctx.session.settings.difficult), nullptr};
  if (midi) {
    const MidiSong converted = ConvertMidiSong(path, choice);
    if (converted.ok) CompileScriptText(converted.result.script, entry.folder, &song, compile);
  } else {
    CompileSong(path, &song, compile);
  }
  return slots_[key] = ChipSlotsOf(song);
}

std::string SongCoverage::LineFor(const GameContext& ctx, const SongEntry& entry) {
  const KeySources sources = ConnectedKeySources(ctx);
  const SlotSet& chips = ChipSlots(ctx, entry);
  if (chips.none()) return "";
  return CoverageLine(CoverChips(ctx.session.settings, sources, chips), sources);
}

}  // namespace koravi
