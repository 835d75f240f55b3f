// Shared pieces of the importer tests: a scratch folder of this process, files written into
// it, and the import and compile of a MIDI file in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "import/midi_file.h"
#include "import/midi_import.h"
#include "script/compiler.h"

namespace koravi::importtest {

// A folder of this test process's own, ending with "/".
const std::string& ScratchFolder();
std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
std::string WriteFile(const std::string& name, const std::string& text);
std::string ReadFile(const std::string& path);

// Writes the file, reads it back and imports it; fails the test on any error.
midiimport::ImportResult Import(const midifile::MidiFile& file,
                                const midiimport::ImportOptions& options = {},
                                bool runningStatus = true);

// The script compiled as the song menu compiles it (no MIDI spacing).
struct Compiled {
  SongHeader header{};
  ScriptErrors errors;
  CompiledSong song;
  std::vector<const ChipEvent*> Chips() const;
};
void CompileText(const std::string& script, Compiled* out);

}  // namespace koravi::importtest
