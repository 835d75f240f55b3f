#include "songs/midi_song.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <cstdio>

#include "import/midi_file.h"
#include "platform/files.h"

namespace koravi {
namespace {

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  if (s.size() <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The file name without its folder and extension.
std::string FileTitle(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

bool IsMidiSongName(const std::string& fileName) {
  return EndsWithNoCase(fileName, ".mid") || EndsWithNoCase(fileName, ".midi");
}

MidiSong ConvertMidiSong(const std::string& path, const MidiSongChoice& choice) {
  MidiSong song;
  std::string bytes;
  if (!platform::ReadGameFile(path, &bytes, false)) {
    song.error = "cannot read the file";
    return song;
  }
  midifile::MidiFile file;
  midifile::ReadError readError;
  if (!midifile::ReadMidiFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &file,
                              &readError)) {
    song.error = "bad MIDI file: " + midifile::DescribeError(readError);
    return song;
  }
  song.choices = midiimport::ListPartChoices(file);
  midiimport::ImportOptions options;
  options.choice =
      choice.part >= 0 && static_cast<size_t>(choice.part) < song.choices.size() ? choice.part : -1;
  options.hand = choice.hand;
  options.fileTitle = FileTitle(path);
  song.ok = midiimport::ImportMidi(file, options, &song.result, &song.error);
  return song;
}

std::string FormatSongLength(double ms) {
  const int64_t seconds = static_cast<int64_t>(std::llround(std::max(0.0, ms) / 1000.0));
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

std::string PartChoiceLabel(const midiimport::PartChoice& choice) {
  if (choice.IsPair()) {
    return "Piano (tracks " + std::to_string(choice.right.track) + "+" +
           std::to_string(choice.left.track) + ")";
  }
  std::string label = choice.right.track != 0 ? "track " + std::to_string(choice.right.track)
                                              : std::string("all tracks");
  const std::string name = midiimport::HeaderText(choice.right.name, 24);
  if (!name.empty()) label += " " + name;
  return label + " (ch " + std::to_string(choice.right.channel) + ")";
}

}  // namespace koravi
