// Fuzz target for the MIDI importer: the input is a whole Standard MIDI File. Whatever the
// reader accepts is converted with options taken from the input's size, and the script that
// comes out must compile without a single message: the importer never writes a script the
// game would refuse, whatever the file held.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "import/midi_file.h"
#include "import/midi_import.h"
#include "script/compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace koravi;
  midifile::MidiFile file;
  midifile::ReadError readError;
  if (!midifile::ReadMidiFile(data, size, &file, &readError)) {
    if (readError.message.empty() || readError.offset > size) __builtin_trap();
    return 0;
  }
  midiimport::ImportOptions options;
  options.channel = static_cast<int32_t>(size % 17);  // 0: the default part
  options.lowOctave = size % 3 == 0 ? 3 : 0;
  options.highOctave = size % 3 == 0 ? 4 : 6;
  options.fileTitle = "fuzz";
  midiimport::ImportResult result;
  std::string error;
  if (!midiimport::ImportMidi(file, options, &result, &error)) return 0;
  SongHeader header;
  ResetSongHeader(&header);
  ScriptErrors errors;
  CompileContext ctx{header, errors, 2, nullptr};
  CompiledSong song;
  CompileScriptText(result.script, "/nonexistent-koravi-fuzz/", &song, ctx);
  if (header.hasErrors || !errors.text.empty()) {
    std::fprintf(stderr, "%s\n----\n%s", errors.text.c_str(), result.script.c_str());
    __builtin_trap();
  }
  if (song.chipCount != result.chips) __builtin_trap();
  return 0;
}
