/*
 * Turns a MIDI file into a playable song in memory and keeps track of which part and hand of it
 * the player chose. The conversion reads the bytes, parses them, lists the part choices and then
 * imports one of them, and a failure to read or parse ends it early with a message. Choices live
 * in two maps of the settings under a key made from the file name, so storing and looking up must
 * build that key the same way. Clear records use a separate name, derived from the file name and
 * the choice.
 */
#include "songs/midi_song.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <cstdio>

#include "import/midi_file.h"
#include "platform/files.h"

namespace koravi {
namespace {

// Only `s` is folded to lower case, so `suffix` must be given in lower case.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  // `<=` also turns down a name that is nothing but the extension, such as ".mid".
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
  // A dot in first place is no extension: ".mid" stays whole instead of becoming empty.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// FNV-1a over the bytes.
uint32_t NameHash(const std::string& s) {
  uint32_t h = 2166136261u;
  // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
  // change the hash. Saved keys contain this value, so another result would orphan the remembered
  // choices.
  for (const char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

bool IniNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

}  // namespace

std::string MidiSongSettingName(const std::string& fileName) {
  constexpr size_t kShownBytes = 48;
  std::string name;
  // Only the readable part is cut at 48 bytes; the hash below covers the whole name, so long names
  // with the same beginning still differ.
  for (size_t i = 0; i < fileName.size() && i < kShownBytes; ++i)
    name += IniNameByte(fileName[i]) ? fileName[i] : '_';
  char hash[16];
  std::snprintf(hash, sizeof hash, "-%08x", NameHash(fileName));
  return name + hash;
}

MidiSongChoice RememberedChoice(const Settings& s, const std::string& fileName) {
  const std::string key = MidiSongSettingName(fileName);
  MidiSongChoice choice;
  if (auto it = s.midiPart.find(key); it != s.midiPart.end()) choice.part = it->second;
  // The two maps are looked up separately, since either value may be stored without the other.
  if (auto it = s.midiHand.find(key); it != s.midiHand.end())
    choice.hand = static_cast<midiimport::Hand>(it->second);
  return choice;
}

void RememberChoice(Settings* s, const std::string& fileName, const MidiSongChoice& choice) {
  const std::string key = MidiSongSettingName(fileName);
  // The default is what a missing line gives, so it takes no line.
  if (choice.part == 0) {
    s->midiPart.erase(key);
  } else {
    s->midiPart[key] = choice.part;
  }
  if (choice.hand == midiimport::Hand::kBoth) {
    s->midiHand.erase(key);
  } else {
    s->midiHand[key] = static_cast<int32_t>(choice.hand);
  }
}

std::string SongRecordFileName(const std::string& fileName, const MidiSongChoice& choice) {
  if (!IsMidiSongName(fileName) || choice.IsWholeSong()) return fileName;
  std::string name = fileName;
  // The stored index counts from 0 and the text from 1: part 1 gives "song.mid|part 2".
  if (choice.part != 0) name += "|part " + std::to_string(choice.part + 1);
  if (choice.hand != midiimport::Hand::kBoth)
    name += std::string("|") + midiimport::HandName(choice.hand);
  return name;
}

std::string SongRecordFileName(const SongEntry& entry, const Settings& s) {
  if (!IsMidiSongName(entry.fileName)) return entry.fileName;
  return SongRecordFileName(entry.fileName, RememberedChoice(s, entry.fileName));
}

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
  // -1 asks for the importer's default. A remembered index can be out of range if the file has
  // changed since; testing for negatives first keeps the cast to size_t from wrapping.
  options.choice =
      choice.part >= 0 && static_cast<size_t>(choice.part) < song.choices.size() ? choice.part : -1;
  options.hand = choice.hand;
  options.fileTitle = FileTitle(path);
  song.ok = midiimport::ImportMidi(file, options, &song.result, &song.error);
  return song;
}

std::string FormatSongLength(double ms) {
  // Rounds to whole seconds before splitting, so 59600 ms gives "1:00" and never "0:60". Negative
  // lengths count as 0.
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
  // Track 0 stands for a choice not tied to a single track.
  std::string label = choice.right.track != 0 ? "track " + std::to_string(choice.right.track)
                                              : std::string("all tracks");
  const std::string name = midiimport::HeaderText(choice.right.name, 24);
  if (!name.empty()) label += " " + name;
  return label + " (ch " + std::to_string(choice.right.channel) + ")";
}

}  // namespace koravi
