/*
 * Gives the importer tests files in one scratch folder, MIDI imports that pass through real bytes,
 * and script compiles into a caller's struct. Import serializes the given song, parses those bytes
 * and converts the parsed copy, so the writer and reader run ahead of the importer each time.
 * CompileText fills the node list that Chips walks, so it has to run first.
 */
#include "import_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace koravi::importtest {

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    // mkdtemp overwrites the trailing XXXXXX in place, hence the mutable string; if it fails, the
    // folder becomes "./".
    std::string pattern = ::testing::TempDir() + "koravi_import_XXXXXX";
    char* made = mkdtemp(pattern.data());
    return std::string(made != nullptr ? made : ".") + "/";
  }();
  return folder;
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  return WriteFile(name, std::string(bytes.begin(), bytes.end()));
}

std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = ScratchFolder() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

midiimport::ImportResult Import(const midifile::MidiFile& file,
                                const midiimport::ImportOptions& options, bool runningStatus) {
  const std::vector<uint8_t> bytes = midifile::WriteMidiFile(file, {runningStatus});
  midifile::MidiFile read;
  midifile::ReadError readError;
  midiimport::ImportResult result;
  // A read error is recorded without ending the caller's test, which gets a default-constructed
  // result.
  if (!midifile::ReadMidiFile(bytes.data(), bytes.size(), &read, &readError)) {
    ADD_FAILURE() << midifile::DescribeError(readError);
    return result;
  }
  std::string error;
  if (!midiimport::ImportMidi(read, options, &result, &error)) ADD_FAILURE() << error;
  return result;
}

void CompileText(const std::string& script, Compiled* out) {
  ResetSongHeader(&out->header);
  CompileContext ctx{out->header, out->errors, 2, nullptr};
  CompileScriptText(script, ScratchFolder(), &out->song, ctx);
}

std::vector<const ChipEvent*> Compiled::Chips() const {
  std::vector<const ChipEvent*> chips;
  for (const EventNode* n = song.firstChipNode; n != nullptr; n = n->nextChip)
    chips.push_back(static_cast<const ChipEvent*>(n->event.get()));
  return chips;
}

}  // namespace koravi::importtest
