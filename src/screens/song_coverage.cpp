/*
 * Works out which key slots a song's chips use and turns them, with the player's settings and
 * connected devices, into one coverage line. LineFor looks the slots up under a key made from the
 * song's path and record file name, and compiles the song only when that key is new. CompiledFor
 * shares the same Compile but needs the whole song, so it recompiles unless the last one was of
 * that key.
 */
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
    // A negative slot would turn into a huge index in the cast, so the range is tested first.
    if (slot >= 0 && slot < kCoverageSlots) slots.set(static_cast<size_t>(slot));
  }
  return slots;
}

std::string SongCoverage::KeyOf(const GameContext& ctx, const SongEntry& entry) {
  const bool midi = IsMidiSongName(entry.fileName);
  const MidiSongChoice choice =
      midi ? RememberedChoice(ctx.session.settings, entry.fileName) : MidiSongChoice{};
  // The record file name carries a MIDI song's choice, so another part or hand gets its own entry.
  return entry.folder + entry.fileName + "|" + SongRecordFileName(entry.fileName, choice);
}

void SongCoverage::Compile(const GameContext& ctx, const SongEntry& entry, const std::string& key) {
  ++compiles_;
  auto compiled = std::make_shared<PreviewSong>();
  SongHeader& header = compiled->header;
  ResetSongHeader(&header);  // the compile's precondition (the tempo it starts from)
  ScriptErrors errors;
  // No sound object is passed, unlike in the song menu's compile; the errors are dropped on
  // return.
  CompileContext compile{header, errors, ChoiceIndex(ctx.session.settings.difficult), nullptr};
  const std::string path = entry.folder + entry.fileName;
  if (IsMidiSongName(entry.fileName)) {
    const MidiSong converted =
        ConvertMidiSong(path, RememberedChoice(ctx.session.settings, entry.fileName));
    if (converted.ok) {
      CompileScriptText(converted.result.script, entry.folder, &compiled->song, compile);
    } else {
      header.hasErrors = true;
    }
  } else {
    CompileSong(path, &compiled->song, compile);
  }
  compiled->song.SpaceMidiMessages(ctx.session.settings.midiDelay);
  slots_[key] = ChipSlotsOf(compiled->song);
  lastKey_ = key;
  // A caller still holding the previous shared pointer keeps that song alive.
  last_ = std::move(compiled);
}

const SlotSet& SongCoverage::ChipSlots(const GameContext& ctx, const SongEntry& entry) {
  const std::string key = KeyOf(ctx, entry);
  auto it = slots_.find(key);
  if (it != slots_.end()) return it->second;
  Compile(ctx, entry, key);
  return slots_[key];
}

std::shared_ptr<const PreviewSong> SongCoverage::CompiledFor(const GameContext& ctx,
                                                             const SongEntry& entry) {
  const std::string key = KeyOf(ctx, entry);
  // Known slots are not enough here, because only the last song is kept whole.
  if (!last_ || key != lastKey_) Compile(ctx, entry, key);
  return last_;
}

std::string SongCoverage::LineFor(const GameContext& ctx, const SongEntry& entry) {
  // Devices and settings are read on each call, so only the slots come from the cache.
  const KeySources sources = ConnectedKeySources(ctx);
  const SlotSet& chips = ChipSlots(ctx, entry);
  if (chips.none()) return "";
  return CoverageLine(CoverChips(ctx.session.settings, sources, chips), sources);
}

}  // namespace koravi
