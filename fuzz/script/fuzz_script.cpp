// Fuzz target for the music-script compiler: the input is a whole script (header and body).
// It is compiled, spaced for MIDI output and reported, and its song-list fields are read,
// exercising every reader, construct and event text. The song folder does not exist, so
// wave, skin and document names from the input resolve to nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  koravi::SongHeader header;
  koravi::ResetSongHeader(&header);
  koravi::ScriptErrors errors;
  koravi::CompileContext ctx{header, errors, static_cast<int32_t>(size % 7), nullptr};
  koravi::CompiledSong song;
  koravi::CompileScriptText(script, "/nonexistent-koravi-fuzz/", &song, ctx);
  song.SpaceMidiMessages(static_cast<int32_t>(size % 6));
  const std::string report = koravi::FormatCompileReport(song, header, errors);
  koravi::SongListInfo info;
  koravi::ReadSongListInfoText(script, &info);
  // Every chip must be on the chip chain, with a slot the play can index.
  int32_t chips = 0;
  for (const koravi::EventNode* n = song.firstChipNode; n != nullptr; n = n->nextChip) {
    const auto& chip = static_cast<const koravi::ChipEvent&>(*n->event);
    if (!koravi::IsPlayableSlot(chip.slot)) __builtin_trap();
    ++chips;
  }
  if (chips < song.chipCount || report.empty()) __builtin_trap();
  return 0;
}
