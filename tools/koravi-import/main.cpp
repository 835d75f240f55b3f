// koravi-import IN.mid OUT.pms [--part N] [--channel N] [--hand H] [--octaves LO-HI]
//               | --list IN.mid
//
// Converts a Standard MIDI File into a music script and prints what it made: the part that
// became the chips, the largest timing error and the notes it dropped. The script is written
// to a temporary file beside OUT and renamed over it only when everything succeeded, so a
// failure never leaves half a script. Names from the file are printed without their control
// characters. Exit 0: written; 1: the MIDI file is bad or unreadable, has no notes, or the
// script could not be written; 2: usage (an output that is the input file is one).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "import/midi_file.h"
#include "import/midi_import.h"
#include "platform/files.h"

namespace {

// The bytes of the UTF-8 sequence at `i` (1..4), or 0 when none starts there.
size_t Utf8Length(const std::string& s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  const size_t n = c < 0x80           ? 1
                   : (c >> 5) == 0x6  ? 2
                   : (c >> 4) == 0xE  ? 3
                   : (c >> 3) == 0x1E ? 4
                                      : 0;
  if (n == 0 || (n == 2 && c < 0xC2) || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8Length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

using koravi::midifile::MidiFile;
using koravi::midiimport::ImportOptions;
using koravi::midiimport::ImportResult;

constexpr const char* kUsage =
    "usage: koravi-import IN.mid OUT.pms [--part TRACK] [--channel N] [--hand H]\n"
    "                     [--octaves LO-HI]\n"
    "       koravi-import --list IN.mid\n"
    "  --part TRACK    the chips are the notes of that track (1 = first; see --list)\n"
    "  --channel N     the chips are the notes on MIDI channel N (1..16)\n"
    "  --hand H        right, left or both (default): the hand of the part to play; the\n"
    "                  other plays itself. A piano's hands are its two hand tracks when the\n"
    "                  file has them, otherwise the notes from middle C up and below it\n"
    "  --octaves LO-HI the keyboard octaves of the chips, 0..6 (default 0-6; 3-4 fits the\n"
    "                  two-octave skin); other notes are folded onto them by octaves\n"
    "Without --part and --channel the piano's two hands (tracks named for them, or the\n"
    "only two piano tracks) or else the busiest melodic part become the chips.\n";

// Returns the exit code so that main can report and leave in one return statement.
int Usage(const std::string& why) {
  std::fprintf(stderr, "koravi-import: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// Accepts a decimal number only if the whole string is used up and the value lies within lo to hi;
// otherwise *out keeps its old value. The bounds must fit into int32_t, since the cast relies on
// them.
bool ParseInt(const std::string& s, long lo, long hi, int32_t* out) {
  // strtol sets errno on overflow but never clears it, so an older error would otherwise reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  // The empty string needs its own test: strtol returns 0 for it with end at the terminator, which
  // would pass wherever lo is 0.
  if (s.empty() || errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool ParseHand(const std::string& s, ImportOptions* o) {
  for (int32_t h = 0; h < koravi::midiimport::kHandCount; ++h) {
    const auto hand = static_cast<koravi::midiimport::Hand>(h);
    if (s != koravi::midiimport::HandName(hand)) continue;
    o->hand = hand;
    return true;
  }
  return false;
}

// Splits at the first '-': "3-4" gives 3 and 4, while "-4" has an empty lower half and fails. The
// lower octave may already be stored when the upper one fails, so the options are not to be used
// after false.
bool ParseOctaves(const std::string& s, ImportOptions* o) {
  const size_t dash = s.find('-');
  if (dash == std::string::npos) return false;
  return ParseInt(s.substr(0, dash), 0, 6, &o->lowOctave) &&
         ParseInt(s.substr(dash + 1), 0, 6, &o->highOctave) && o->lowOctave <= o->highOctave;
}

// Takes the name without folders and without its last extension: "songs/a.b.mid" gives "a.b". A
// dot in first place is kept, so ".mid" does not become empty.
std::string FileTitle(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Names from the file (track names, lyrics) as they may be printed on a terminal: a control
// character (C0, DEL, or a C1 code point in UTF-8) would move the cursor, clear the screen
// or set the window title, so each byte of one is shown as \xNN. Text that is not UTF-8 is
// read as Shift-JIS, as the game reads it; what stays undecodable is escaped byte by byte.
std::string Printable(const std::string& raw) {
  std::string text = raw;
  if (!IsUtf8(text)) text = koravi::platform::SjisToUtf8(text);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = Utf8Length(text, i);
    const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (length == 0 || c < 0x20 || c == 0x7F || c1) {
      const size_t n = length == 0 ? 1 : length;
      for (size_t k = 0; k < n; ++k) {
        char hex[8];
        std::snprintf(hex, sizeof(hex), "\\x%02x", static_cast<unsigned char>(text[i + k]));
        out += hex;
      }
      i += n;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}

// Reads and parses the file; prints the error and returns false on failure. The open does
// not wait (a FIFO), and only a regular file within the reader's limit is read.
bool LoadMidi(const std::string& path, MidiFile* file) {
  std::vector<uint8_t> bytes;
  const koravi::platform::OpenResult read =
      koravi::platform::ReadInputFile(path, koravi::platform::FileKind::kMidi, &bytes);
  if (read == koravi::platform::OpenResult::kTooLarge) {
    std::fprintf(stderr, "koravi-import: %s: not a MIDI file this tool reads (too large)\n",
                 path.c_str());
    return false;
  }
  if (read != koravi::platform::OpenResult::kOk) {
    std::fprintf(
        stderr, "koravi-import: %s: cannot open: %s\n", path.c_str(),
        koravi::platform::DescribeOpenResult(read, koravi::platform::FileKind::kMidi).c_str());
    return false;
  }
  koravi::midifile::ReadError error;
  if (!koravi::midifile::ReadMidiFile(bytes.data(), bytes.size(), file, &error)) {
    std::fprintf(stderr, "koravi-import: %s: bad MIDI file: %s\n", path.c_str(),
                 koravi::midifile::DescribeError(error).c_str());
    return false;
  }
  return true;
}

// Whether `out` names the file `in` is (the same file by any path: a link, "./", a hard
// link). Writing the script there would replace the MIDI file being read.
bool SameFile(const std::string& in, const std::string& out) {
  struct stat a, b;
  if (::stat(in.c_str(), &a) != 0 || ::stat(out.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writes through a temporary file in the same folder and renames it into place; a link at
// `path` is replaced, never written through.
bool WriteAtomically(const std::string& path, const std::string& text) {
  std::string why;
  if (koravi::platform::SaveFileReplacing(path, text.data(), text.size(), &why)) return true;
  std::fprintf(stderr, "koravi-import: %s: cannot write: %s\n", path.c_str(), why.c_str());
  return false;
}

int List(const std::string& path) {
  MidiFile file;
  if (!LoadMidi(path, &file)) return 1;
  std::printf("track channel notes name\n");
  for (const koravi::midiimport::PartInfo& p : koravi::midiimport::ListParts(file))
    std::printf("%5d %7d %5d %s\n", p.track, p.channel, p.notes, Printable(p.name).c_str());
  const std::vector<koravi::midiimport::PartChoice> choices =
      koravi::midiimport::ListPartChoices(file);
  if (!choices.empty() && choices[0].IsPair())
    std::printf("hands: right track %d channel %d, left track %d channel %d\n",
                choices[0].right.track, choices[0].right.channel, choices[0].left.track,
                choices[0].left.channel);
  return 0;
}

void PrintSummary(const std::string& in, const std::string& out, const ImportResult& r) {
  std::printf("koravi-import: %s -> %s\n", in.c_str(), out.c_str());
  std::printf("chips: %d from ", r.chips);
  if (r.part.track != 0) {
    std::printf("track %d", r.part.track);
  } else {
    std::printf("every track");
  }
  std::printf(", channel %d", r.part.channel);
  if (!r.part.name.empty()) std::printf(" (%s)", Printable(r.part.name).c_str());
  if (r.choice.IsPair() && r.hand == koravi::midiimport::Hand::kBoth)
    std::printf(" and track %d, channel %d (%s)", r.choice.left.track, r.choice.left.channel,
                Printable(r.choice.left.name).c_str());
  if (r.hand != koravi::midiimport::Hand::kBoth)
    std::printf(", %s hand", koravi::midiimport::HandName(r.hand));
  std::printf("; %d folded by octaves onto the keyboard\n", r.foldedChips);
  if (r.partNotesBelowKeyboard != 0)
    std::printf("part notes below MIDI note 24 (no key sounds them), played as accompaniment: %d\n",
                r.partNotesBelowKeyboard);
  std::printf("accompaniment: %d notes (%d outside the note slots, sent as raw MIDI)\n",
              r.autoNotes, r.rawNotes);
  std::printf("tempo changes: %d, lyric lines: %d, controller values thinned: %d\n", r.tempoChanges,
              r.words, r.thinnedMessages);
  if (r.strayNoteOffs != 0 || r.unendedNotes != 0)
    std::printf("note-offs without a note: %d, notes ended at their track's end: %d\n",
                r.strayNoteOffs, r.unendedNotes);
  std::printf("playlevel: %d\n", r.playlevel);
  std::printf("largest timing error: %.1f ms\n", r.maxErrorMs);
  std::printf("dropped notes: %zu\n", r.dropped.size());
  constexpr size_t kShown = 20;
  for (size_t i = 0; i < r.dropped.size() && i < kShown; ++i) {
    const koravi::midiimport::DroppedNote& d = r.dropped[i];
    std::printf("  track %d channel %d note %d at %.0f ms: %s\n", d.track, d.channel, d.key, d.ms,
                d.reason);
  }
  if (r.dropped.size() > kShown) std::printf("  ... and %zu more\n", r.dropped.size() - kShown);
}

}  // namespace

int main(int argc, char** argv) {
  ImportOptions options;
  std::vector<std::string> files;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const std::string v = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--list") {
      list = true;
    } else if (a == "--part") {
      if (!ParseInt(v, 1, 65535, &options.track)) return Usage("--part needs a track number");
      ++i;
    } else if (a == "--channel") {
      if (!ParseInt(v, 1, 16, &options.channel)) return Usage("--channel needs 1..16");
      ++i;
    } else if (a == "--hand") {
      if (!ParseHand(v, &options)) return Usage("--hand needs right, left or both");
      ++i;
    } else if (a == "--octaves") {
      if (!ParseOctaves(v, &options)) return Usage("--octaves needs LO-HI within 0-6");
      ++i;
    } else if (a.rfind("--", 0) == 0) {
      return Usage("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (list) return files.size() == 1 ? List(files[0]) : Usage("--list takes one MIDI file");
  if (files.size() != 2) return Usage("give one MIDI file and one script file");
  if (SameFile(files[0], files[1])) {
    std::fprintf(stderr,
                 "koravi-import: %s: the script would replace the MIDI file it is made from\n",
                 files[1].c_str());
    return 2;
  }
  options.fileTitle = FileTitle(files[0]);
  MidiFile file;
  if (!LoadMidi(files[0], &file)) return 1;
  ImportResult result;
  std::string error;
  if (!koravi::midiimport::ImportMidi(file, options, &result, &error)) {
    std::fprintf(stderr, "koravi-import: %s: %s\n", files[0].c_str(), error.c_str());
    return 1;
  }
  if (!WriteAtomically(files[1], result.script)) return 1;
  PrintSummary(files[0], files[1], result);
  return 0;
}
