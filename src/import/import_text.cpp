// Texts from the file made safe for a script. MIDI files carry no encoding: a text that is
// valid UTF-8 with non-ASCII characters is taken as UTF-8 and converted to Shift-JIS (what the
// game draws); anything else is kept as its bytes, which for Japanese files is Shift-JIS.
#include <iconv.h>

#include "import/import_internal.h"

namespace koravi::midiimport {
namespace {

// True for the first byte of a two-byte Shift-JIS character. The gap between the two ranges holds
// the half-width katakana, which are whole characters of one byte: 0x83 opens a pair, while 0xB1
// stands alone.
bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Walks the text sequence by sequence and gives up at the first one that is malformed, so a single
// bad byte makes the whole text count as not UTF-8. Plain ASCII also answers false: its bytes need
// no conversion.
bool IsUtf8NonAscii(const std::string& s) {
  bool nonAscii = false;
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    // The sequence length is read from the top bits of its first byte: 0xE3 >> 4 is 14, so three
    // bytes. A continuation byte or anything from 0xF8 up gives 0. That is how most Shift-JIS text
    // drops out: 0x82 matches none of the patterns.
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text fails here, before the loop below could read past
    // it. Since i < s.size(), the subtraction cannot wrap.
    if (n == 0 || s.size() - i < n) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    nonAscii |= n > 1;
    i += n;
  }
  return nonAscii;
}

// UTF-8 to CP932, one character at a time so that one without a Shift-JIS form becomes "?".
std::string Utf8ToShiftJis(const std::string& s) {
  // iconv_open takes the target encoding first and the source second.
  iconv_t cd = iconv_open("CP932", "UTF-8");
  // Without a converter the text goes back unconverted, and Clean then filters its bytes as they
  // are.
  if (cd == reinterpret_cast<iconv_t>(-1)) return s;
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    // Relies on IsUtf8NonAscii having accepted the text: any first byte not matched earlier must
    // open a four-byte sequence, so no error case is needed and the sequence is complete.
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    std::string in = s.substr(i, n);
    // One character takes at most two bytes in CP932, so the buffer cannot run full and a failed
    // call below means the character itself.
    char buffer[8];
    // iconv moves both pointers and lowers both counts as it works, so all four are set up anew
    // for each character.
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      out += '?';
    } else {
      // outLeft is the room still free: after a kanji it is 6, and 8 - 6 = 2 bytes are appended.
      // The buffer has no terminating zero, so the length must be given.
      out.append(buffer, sizeof buffer - outLeft);
    }
    // Steps over the source character whether or not it converted, so a failed one costs exactly
    // one "?".
    i += n;
  }
  iconv_close(cd);
  return out;
}

// Shift-JIS bytes with control characters as blanks and '#' as the full-width sign; cut to
// maxBytes, never between the two bytes of a character; a lead byte without its second byte
// is dropped, one with an impossible second byte becomes '?'. With `escape`, ')' and '\' get a '\'
// before them (the $word rule).
std::string Clean(const std::string& raw, size_t maxBytes, bool escape) {
  // Conversion comes first, so that the tests below see Shift-JIS bytes and maxBytes counts those:
  // a hiragana letter is three bytes in UTF-8 but two here.
  const std::string text = IsUtf8NonAscii(raw) ? Utf8ToShiftJis(raw) : raw;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    std::string piece;
    if (IsLeadByte(b)) {
      if (i + 1 >= text.size()) break;
      const uint8_t second = static_cast<uint8_t>(text[i + 1]);
      // The second byte may itself be 0x5C, the code of '\'. Taking the pair whole keeps that byte
      // from being escaped as if it were a backslash of its own.
      if (second >= 0x40 && second <= 0xFC && second != 0x7F) {
        piece = text.substr(i, 2);
        // Together with the loop's own step this passes both bytes of the pair.
        ++i;
      } else {
        // Only the lead byte is replaced. The byte after it is judged by itself on the next turn,
        // so 0x83 followed by ')' gives "?" and then ')', escaped if asked for.
        piece = "?";  // no valid second byte: never let it swallow a ')' or a line end
      }
    } else if (b < 0x20 || b == 0x7F) {
      piece = " ";
    } else if (b == '#') {
      // These are the Shift-JIS bytes of the full-width sign, and they count as two towards
      // maxBytes.
      piece = "\x81\x94";
    } else if (escape && (b == ')' || b == '\\')) {
      // The backslash and its character form one piece, so the cut below cannot leave a lone
      // backslash at the end.
      piece = std::string("\\") + static_cast<char>(b);
    } else {
      // Half-width katakana arrive here too and are kept as single bytes.
      piece = static_cast<char>(b);
    }
    // Pieces go in whole or not at all: with maxBytes 4, one letter and two kanji would need 5
    // bytes, so the second kanji is left out. Stopping, rather than skipping the piece, keeps a
    // later, shorter one from being added after a gap.
    if (out.size() + piece.size() > maxBytes) break;
    out += piece;
  }
  return out;
}

}  // namespace

// Trims after cleaning, so line ends and tabs at either end, blanks by then, go as well. The cut
// comes before the trim, so leading blanks use up maxBytes: two blanks and "Title" with a limit of
// 4 give "Ti". Trimming cannot split a character, as a second byte is never below 0x40.
std::string HeaderText(const std::string& raw, size_t maxBytes) {
  std::string s = Clean(raw, maxBytes, false);
  const size_t first = s.find_first_not_of(' ');
  // An empty text or one of blanks only ends here; there is no position to cut from.
  if (first == std::string::npos) return "";
  const size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

// Unlike HeaderText this keeps blanks at both ends. The added backslashes count towards maxBytes:
// "a)" needs 3 bytes, and with a limit of 2 only "a" remains.
std::string WordText(const std::string& raw, size_t maxBytes) { return Clean(raw, maxBytes, true); }

// Takes the 0-based number as it stands in a program change message, so 0 is the first piano and a
// number counted from 1 must be lowered first. The result is never null and points to static text
// that the caller must not free.
const char* ProgramName(int32_t program) {
  // The position in the list is the program number, so the order must not change.
  static constexpr const char* kNames[] = {"Acoustic Grand Piano",
                                           "Bright Acoustic Piano",
                                           "Electric Grand Piano",
                                           "Honky-tonk Piano",
                                           "Electric Piano 1",
                                           "Electric Piano 2",
                                           "Harpsichord",
                                           "Clavinet",
                                           "Celesta",
                                           "Glockenspiel",
                                           "Music Box",
                                           "Vibraphone",
                                           "Marimba",
                                           "Xylophone",
                                           "Tubular Bells",
                                           "Dulcimer",
                                           "Drawbar Organ",
                                           "Percussive Organ",
                                           "Rock Organ",
                                           "Church Organ",
                                           "Reed Organ",
                                           "Accordion",
                                           "Harmonica",
                                           "Tango Accordion",
                                           "Acoustic Guitar (nylon)",
                                           "Acoustic Guitar (steel)",
                                           "Electric Guitar (jazz)",
                                           "Electric Guitar (clean)",
                                           "Electric Guitar (muted)",
                                           "Overdriven Guitar",
                                           "Distortion Guitar",
                                           "Guitar Harmonics",
                                           "Acoustic Bass",
                                           "Electric Bass (finger)",
                                           "Electric Bass (pick)",
                                           "Fretless Bass",
                                           "Slap Bass 1",
                                           "Slap Bass 2",
                                           "Synth Bass 1",
                                           "Synth Bass 2",
                                           "Violin",
                                           "Viola",
                                           "Cello",
                                           "Contrabass",
                                           "Tremolo Strings",
                                           "Pizzicato Strings",
                                           "Orchestral Harp",
                                           "Timpani",
                                           "String Ensemble 1",
                                           "String Ensemble 2",
                                           "Synth Strings 1",
                                           "Synth Strings 2",
                                           "Choir Aahs",
                                           "Voice Oohs",
                                           "Synth Voice",
                                           "Orchestra Hit",
                                           "Trumpet",
                                           "Trombone",
                                           "Tuba",
                                           "Muted Trumpet",
                                           "French Horn",
                                           "Brass Section",
                                           "Synth Brass 1",
                                           "Synth Brass 2",
                                           "Soprano Sax",
                                           "Alto Sax",
                                           "Tenor Sax",
                                           "Baritone Sax",
                                           "Oboe",
                                           "English Horn",
                                           "Bassoon",
                                           "Clarinet",
                                           "Piccolo",
                                           "Flute",
                                           "Recorder",
                                           "Pan Flute",
                                           "Blown Bottle",
                                           "Shakuhachi",
                                           "Whistle",
                                           "Ocarina",
                                           "Lead 1 (square)",
                                           "Lead 2 (sawtooth)",
                                           "Lead 3 (calliope)",
                                           "Lead 4 (chiff)",
                                           "Lead 5 (charang)",
                                           "Lead 6 (voice)",
                                           "Lead 7 (fifths)",
                                           "Lead 8 (bass + lead)",
                                           "Pad 1 (new age)",
                                           "Pad 2 (warm)",
                                           "Pad 3 (polysynth)",
                                           "Pad 4 (choir)",
                                           "Pad 5 (bowed)",
                                           "Pad 6 (metallic)",
                                           "Pad 7 (halo)",
                                           "Pad 8 (sweep)",
                                           "FX 1 (rain)",
                                           "FX 2 (soundtrack)",
                                           "FX 3 (crystal)",
                                           "FX 4 (atmosphere)",
                                           "FX 5 (brightness)",
                                           "FX 6 (goblins)",
                                           "FX 7 (echoes)",
                                           "FX 8 (sci-fi)",
                                           "Sitar",
                                           "Banjo",
                                           "Shamisen",
                                           "Koto",
                                           "Kalimba",
                                           "Bagpipe",
                                           "Fiddle",
                                           "Shanai",
                                           "Tinkle Bell",
                                           "Agogo",
                                           "Steel Drums",
                                           "Woodblock",
                                           "Taiko Drum",
                                           "Melodic Tom",
                                           "Synth Drum",
                                           "Reverse Cymbal",
                                           "Guitar Fret Noise",
                                           "Breath Noise",
                                           "Seashore",
                                           "Bird Tweet",
                                           "Telephone Ring",
                                           "Helicopter",
                                           "Applause",
                                           "Gunshot"};
  // Also catches a lost comma, which would silently join two neighbouring names into one and leave
  // 127.
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == 128, "one name per General MIDI program");
  return program >= 0 && program < 128 ? kNames[program] : "";
}

// Any MIDI key may be passed, since the octave is dropped: 61 gives "c+". Black keys are named as
// sharps only, never as flats.
const char* NoteName(int32_t semitone) {
  static constexpr const char* kNames[12] = {"c",  "c+", "d",  "d+", "e",  "f",
                                             "f+", "g",  "g+", "a",  "a+", "b"};
  // In C++ the remainder takes the sign of the left operand, so 12 is added before the second one:
  // -1 gives -1, then 11, which is "b". For 61 the steps are 1, 13 and 1 again.
  return kNames[((semitone % 12) + 12) % 12];
}

}  // namespace koravi::midiimport
