// Texts from the file made safe for a script. MIDI files carry no encoding: a text that is
// valid UTF-8 with non-ASCII characters is taken as UTF-8 and converted to Shift-JIS (what the
// game draws); anything else is kept as its bytes, which for Japanese files is Shift-JIS.
#include <iconv.h>

#include "import_internal.h"

namespace koravi::midiimport {
namespace {

// Turns raw text bytes into strings a script line can hold, and looks up the fixed names of
// programs and semitones. HeaderText and WordText both go through Clean, which settles the
// encoding first: IsUtf8NonAscii decides whether Utf8ToShiftJis runs, and from there on the bytes
// are read as Shift-JIS. IsLeadByte then tells Clean where a double-byte character begins, so that
// its second byte is not mistaken for a special sign. The functions share no state between calls,
// and the name lookups return pointers to static strings.
bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Walks the text character by character and gives up at the first sequence that does not have the
// UTF-8 shape. Pure ASCII and empty text also give false, because their bytes need no conversion.
bool IsUtf8NonAscii(const std::string& s) {
  bool nonAscii = false;
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    // The high bits of the first byte give the length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is
    // 4, and a continuation byte or anything else is 0. UTF-8 E3 81 82 starts with E3, and E3 >> 4
    // is 14, so n is 3; the Shift-JIS pair 82 A0 starts with 82, which matches no pattern and ends
    // the test.
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // The length check comes before the inner loop, so s[i + k] stays inside the string when the
    // text ends in the middle of a character. The subtraction cannot wrap, since i is below
    // s.size() here.
    if (n == 0 || s.size() - i < n) return false;
    // Each following byte must have the form 10xxxxxx. Only this shape is tested, not whether the
    // code point exists; a sequence iconv rejects later becomes "?".
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    nonAscii |= n > 1;
    i += n;
  }
  return nonAscii;
}

// UTF-8 to CP932, one character at a time so that one without a Shift-JIS form becomes "?".
std::string Utf8ToShiftJis(const std::string& s) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return s;
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    // The input has already passed IsUtf8NonAscii, so the fallback of 4 covers only real four-byte
    // lead bytes, and substr always receives a whole character.
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    std::string in = s.substr(i, n);
    // One character gives at most two bytes in CP932, so eight leave ample room and a failed call
    // here means the character itself could not be converted.
    char buffer[8];
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // iconv moves the pointers and lowers the counts it is given, which is why they are set up
    // afresh for each character. For E3 81 82 it writes 82 A0 and leaves outLeft at 6, so 8 - 6 =
    // 2 bytes are appended below.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      out += '?';
    } else {
      out.append(buffer, sizeof buffer - outLeft);
    }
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
  // Conversion has to precede the loop: the lead byte ranges tested there hold for Shift-JIS only,
  // and UTF-8 bytes such as E3 would be paired up wrongly.
  const std::string text = IsUtf8NonAscii(raw) ? Utf8ToShiftJis(raw) : raw;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    std::string piece;
    // This test stands before those for special signs because a second byte may equal '\'. The
    // character 95 5C is copied as a pair, so its 5C gets no escape, which would break the
    // character apart.
    if (IsLeadByte(b)) {
      if (i + 1 >= text.size()) break;
      const uint8_t second = static_cast<uint8_t>(text[i + 1]);
      // The lower limit 0x40 lies above the control characters, the blank, '#' and ')', so none of
      // these can vanish into a double-byte character.
      if (second >= 0x40 && second <= 0xFC && second != 0x7F) {
        piece = text.substr(i, 2);
        // Skips the second byte; the loop's own increment then moves past the pair.
        ++i;
      } else {
        // The index stays on the lead byte, so the next round treats the following byte by itself:
        // 82 29 gives "?" and then ')', which is escaped if asked for.
        piece = "?";  // no valid second byte: never let it swallow a ')' or a line end
      }
    } else if (b < 0x20 || b == 0x7F) {
      piece = " ";
    } else if (b == '#') {
      piece = "\x81\x94";
    } else if (escape && (b == ')' || b == '\\')) {
      piece = std::string("\\") + static_cast<char>(b);
    } else {
      // Single-byte half-width katakana, 0xA1 to 0xDF, are not lead bytes and pass through here
      // unchanged.
      piece = static_cast<char>(b);
    }
    // The limit counts the bytes of the result, after replacement and escaping, and a piece goes
    // in whole or not at all. With maxBytes 5 and four bytes written, a two-byte piece would make
    // 6, so the text ends at 4. The same rule keeps an escape sign together with the sign it
    // protects. Stopping, rather than skipping the piece, prevents later and shorter characters
    // from closing up over a gap.
    if (out.size() + piece.size() > maxBytes) break;
    out += piece;
  }
  return out;
}

}  // namespace

// Trims after cleaning, so line ends and tabs at either side, by then blanks, go too: a line feed
// followed by "Song " gives "Song". Leading blanks still count towards maxBytes, because the cut
// happens inside Clean. A blank is never the second byte of a Shift-JIS character, so trimming
// cannot split one.
std::string HeaderText(const std::string& raw, size_t maxBytes) {
  std::string s = Clean(raw, maxBytes, false);
  const size_t first = s.find_first_not_of(' ');
  // Empty text and text made up of blanks both end here; without this return, substr would be
  // called with npos as its start and throw.
  if (first == std::string::npos) return "";
  const size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

// Blanks at the ends stay, unlike in HeaderText. Each escaped sign costs two bytes of the limit:
// "a)" needs 3, and with maxBytes 2 only "a" is left.
std::string WordText(const std::string& raw, size_t maxBytes) { return Clean(raw, maxBytes, true); }

// Takes any semitone number, not just 0 to 11, by folding it into one octave.
const char* NoteName(int32_t semitone) {
  static constexpr const char* kNames[12] = {"c",  "c+", "d",  "d+", "e",  "f",
                                             "f+", "g",  "g+", "a",  "a+", "b"};
  // In C++ the remainder of a negative number is negative, hence the added 12 and the second
  // remainder: -1 gives -1, then 11, which is "b"; 61 gives 1, then 13, then 1, which is "c+".
  return kNames[((semitone % 12) + 12) % 12];
}

}  // namespace koravi::midiimport
