// Skin text: writing a SkinData as records (with comments a skin author can follow), and
// reading one back the way the game reads skins. Record numbers: 1 bitmap, 2 sprite,
// 3 animation, 6 lane, 7 scroll scale, 10 (s + 1) + g key s, 130 + g / 140 + g wheels,
// 200 + 10 o + g octave o, 300/301 gauge, 310/311 history bar, 320 title, 400 + k pictures.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "art_skin.h"

namespace koravi::artgen {
namespace {

// Turns a SkinData into text lines of the form number:values and parses such lines back.
// WriteSkinText walks the structure section by section and passes fields to the Values helpers,
// leaving out unused entries. ReadSkinText splits the text into lines, reads the number before the
// colon and hands the rest to Record, which picks the destination fields for Read and ReadInt to
// fill. Both directions depend on the same record numbers and value order, so a change on one side
// needs the same change on the other.
template <size_t N>
void Values(std::string& out, int record, const std::array<int32_t, N>& v) {
  out += std::to_string(record) + ":";
  for (size_t i = 0; i < N; ++i) out += (i ? " " : "") + std::to_string(v[i]);
  out += "\n";
}

// Serves records whose values are separate fields instead of one array. The list {5, -1} for
// record 130 becomes "130:5 -1".
void Values(std::string& out, int record, std::initializer_list<int32_t> v) {
  out += std::to_string(record) + ":";
  bool first = true;
  for (int32_t x : v) {
    out += (first ? "" : " ") + std::to_string(x);
    first = false;
  }
  out += "\n";
}

const char* const kKeyNames[12] = {"c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"};

// A decimal number as the game reads one: blanks, optional sign, digits. False when no
// digit follows.
bool ReadInt(const char*& p, int32_t* out) {
  while (*p == ' ' || *p == '\t') ++p;
  // Digits are scanned on a copy, so a sign without digits fails with p still in front of the sign
  // and *out untouched.
  const char* q = p;
  bool negative = false;
  if (*q == '-' || *q == '+') negative = *q++ == '-';
  if (*q < '0' || *q > '9') return false;
  int64_t v = 0;
  while (*q >= '0' && *q <= '9') {
    // Digits beyond this limit are consumed but not added. v is below 2^32 before the step and so
    // stays under about 4.3e10 after it, which int64_t holds however long the number is.
    if (v < (int64_t{1} << 32)) v = v * 10 + (*q - '0');
    ++q;
  }
  p = q;
  *out = static_cast<int32_t>(negative ? -v : v);
  return true;
}

// Reads values into fields until one does not read.
template <size_t N>
void Read(const char* p, std::array<int32_t, N>& fields, size_t from = 0) {
  // A short record keeps the old values in its remaining fields: "8 9" read into {1, 2, 3, 4}
  // gives {8, 9, 3, 4}.
  for (size_t i = from; i < N; ++i)
    if (!ReadInt(p, &fields[i])) return;
}

void Read(const char* p, std::initializer_list<int32_t*> fields) {
  for (int32_t* f : fields)
    if (!ReadInt(p, f)) return;
}

// Ranges are checked before a number becomes an index, and a number that fits no branch changes
// nothing. For records 1 to 3, p moves past the leading slot or entry number, so the later reads
// start at the first field.
void Record(SkinData& d, int32_t r, const char* p) {
  if (r == 1) {
    int32_t slot;
    if (!ReadInt(p, &slot) || slot < 0 || slot >= kSkinBitmaps) return;
    while (*p == ' ' || *p == '\t') ++p;
    // The name ends at the first blank or after 63 characters, so a file name with a blank is cut
    // there. A missing name stores an empty string, which WriteSkinText takes as an unused slot.
    std::string name;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n' && name.size() < 63) name += *p++;
    d.bitmaps[slot] = name;
  } else if (r == 2 || r == 3) {
    int32_t n;
    if (!ReadInt(p, &n) || n < 0 || n >= (r == 2 ? kSkinSprites : kSkinAnimations)) return;
    if (r == 3) return Read(p, d.animations[n]);
    SkinSprite& s = d.sprites[n];
    Read(p, {&s.plane, &s.sx, &s.sy, &s.w, &s.h, &s.dx, &s.dy});
  } else if (r == 6) {
    Read(p, {&d.laneLength, &d.lineOffset, &d.hiddenLength});
  } else if (r == 7) {
    Read(p, {&d.scrollScale});
  } else if (r >= 10 && r < 130) {
    // r is 10..129 here, so the index is 0..11 and the last digit picks the field group: 34 fills
    // the guide mark of keys[2]. Last digits 5 to 9 match no case and are ignored.
    SkinKey& k = d.keys[r / 10 - 1];
    switch (r % 10) {
      case 0: return Read(p, {&k.x, &k.y});
      case 1: return Read(p, k.chip);
      case 2: return Read(p, k.pressed);
      case 3: return Read(p, k.flash);
      case 4: return Read(p, k.guide);
    }
  } else if (r >= 130 && r < 150 && r % 10 < 7) {
    // The tens pick the wheel and the last digit the group: 143 fills layerB of wheels[1].
    SkinWheel& w = d.wheels[r < 140 ? 0 : 1];
    switch (r % 10) {
      case 0: return Read(p, {&w.x, &w.y});
      case 1: return Read(p, w.chip);
      case 2: return Read(p, w.layerA);
      case 3: return Read(p, w.layerB);
      case 4: return Read(p, w.overlay);
      case 5: return Read(p, w.flash);
      case 6: return Read(p, {&w.lightGroup});
    }
  } else if (r >= 200 && r < 270 && r % 10 < 4) {
    // The limit of 269 keeps the index within 0..6. Record 213 fills the judgment word of
    // octaves[1].
    SkinOctave& o = d.octaves[(r - 200) / 10];
    switch (r % 10) {
      case 0: return Read(p, {&o.x, &o.y});
      case 1: return Read(p, o.base);
      case 2: return Read(p, o.overlay);
      case 3: return Read(p, o.word);
    }
  } else if (r == 300) {
    Read(p, {&d.gaugeX, &d.gaugeY});
  } else if (r == 301) {
    Read(p, {&d.gaugeSprite});
  } else if (r == 310) {
    Read(p, {&d.historyX, &d.historyY});
  } else if (r == 311) {
    Read(p, d.history);
  } else if (r == 320) {
    Read(p, {&d.titleX, &d.titleY});
  } else if (r >= 400 && r < 400 + kSkinPictures) {
    Read(p, d.pictures[r - 400]);
  }
}

}  // namespace

std::string WriteSkinText(const SkinData& d, const std::string& title) {
  std::string o;
  o += "; KORAVI STAGE default skin: " + title + ".\n";
  o += "; Drawn and written by koravi-artgen; black is transparent in every bitmap.\n";
  o += ";\n; bitmaps: slot, file\n";
  // Starts at 1 because 0 stands for no bitmap: the sprite loop below takes plane 0 as unused.
  for (int i = 1; i < kSkinBitmaps; ++i)
    if (!d.bitmaps[i].empty()) o += "1:" + std::to_string(i) + " " + d.bitmaps[i] + "\n";
  o += "; lane: length, judgment line, hidden lane; scroll: pixels per beat at x1\n";
  Values(o, 6, {d.laneLength, d.lineOffset, d.hiddenLength});
  // Record reads only the first value of this line; the trailing 0 is not stored.
  Values(o, 7, {d.scrollScale, 0});
  o += "; sprites: number, bitmap, x, y, width, height, offset x, offset y\n";
  for (int n = 1; n < kSkinSprites; ++n) {
    const SkinSprite& s = d.sprites[n];
    if (s.plane != 0) Values(o, 2, {n, s.plane, s.sx, s.sy, s.w, s.h, s.dx, s.dy});
  }
  o += "; animations: number, sprites of frames 0..3\n";
  for (int n = 1; n < kSkinAnimations; ++n) {
    const auto& a = d.animations[n];
    // One used frame is enough to write the line. Its zero frames are written too, so the others
    // keep their positions.
    if (a[0] || a[1] || a[2] || a[3]) Values(o, 3, {n, a[0], a[1], a[2], a[3]});
  }
  o += "; keys c..b: x y / chips: normal, long head tail body, held long, ilong, held ilong /\n";
  o += "; pressed: offset y, sprite, second offset y, sprite / flashes: GREAT offset y,\n";
  o += "; animation, ms, GOOD the same / guide mark: offset y, sprite\n";
  for (int s = 0; s < kSkinKeys; ++s) {
    const SkinKey& k = d.keys[s];
    // An x of -1 marks a key the skin leaves out, so it cannot serve as a real position. Wheels,
    // octaves, gauge, history and title use the same mark.
    if (k.x == -1) continue;
    // Inverse of the index in Record: s = 2 gives 30, so key d takes records 30 to 34.
    const int r = 10 * (s + 1);
    o += std::string("; ") + kKeyNames[s] + "\n";
    Values(o, r, {k.x, k.y});
    Values(o, r + 1, k.chip);
    Values(o, r + 2, k.pressed);
    Values(o, r + 3, k.flash);
    Values(o, r + 4, k.guide);
  }
  o += "; wheels (left 130, right 140): x y / chips: middle, up, down / layer A, layer B:\n";
  o += "; offset x y, sprite, held up, held down / overlay: offset x y, sprite / flashes:\n";
  o += "; offset x y, animation, ms for GREAT and GOOD / octave group of the judgment word\n";
  for (int i = 0; i < kSkinWheels; ++i) {
    const SkinWheel& w = d.wheels[i];
    if (w.x == -1) continue;
    const int r = 130 + 10 * i;
    Values(o, r, {w.x, w.y});
    Values(o, r + 1, w.chip);
    Values(o, r + 2, w.layerA);
    Values(o, r + 3, w.layerB);
    Values(o, r + 4, w.overlay);
    Values(o, r + 5, w.flash);
    Values(o, r + 6, {w.lightGroup});
  }
  o += "; octave groups: x y / two base layers: offset x y, sprite / overlay: offset x y,\n";
  o += "; sprite / judgment word: offset x y, light ms, GREAT, GOOD, MISS sprites\n";
  for (int i = 0; i < kSkinOctaves; ++i) {
    const SkinOctave& g = d.octaves[i];
    if (g.x == -1) continue;
    const int r = 200 + 10 * i;
    Values(o, r, {g.x, g.y});
    Values(o, r + 1, g.base);
    Values(o, r + 2, g.overlay);
    Values(o, r + 3, g.word);
  }
  o += "; gauge: x y / sprite; judgment history: x y / GREAT GOOD MISS frame; title: x y\n";
  if (d.gaugeX != -1) {
    Values(o, 300, {d.gaugeX, d.gaugeY});
    Values(o, 301, {d.gaugeSprite});
  }
  if (d.historyX != -1) {
    Values(o, 310, {d.historyX, d.historyY});
    Values(o, 311, d.history);
  }
  if (d.titleX != -1) Values(o, 320, {d.titleX, d.titleY});
  o += "; pictures 0..49: x y sprite; numbers 50..66: x y shown (score 57, combo 53, max\n";
  o += "; combo 54, GREAT/GOOD/MISS 50..52, BPM 64, progress 65)\n";
  for (int k = 0; k < kSkinPictures; ++k)
    if (d.pictures[k][2] != 0) Values(o, 400 + k, d.pictures[k]);
  return o;
}

// Applies lines in text order on top of what data already holds: a repeated record overwrites the
// earlier one, and fields no line supplies keep the caller's values. Lines without a readable
// number are passed over silently.
void ReadSkinText(const std::string& text, SkinData* data) {
  size_t pos = 0;
  while (pos < text.size()) {
    // Lines as a 256-byte line buffer delivers them; a piece that reaches the end of the
    // text without a line feed is not a line.
    size_t end = pos;
    while (end < text.size() && end - pos < 255 && text[end] != '\n') ++end;
    // A line of 300 characters becomes a piece of 255 and one of 45, each parsed on its own.
    const bool complete = end < text.size() && (text[end] == '\n' || end - pos == 255);
    if (!complete) break;
    std::string line = text.substr(pos, end - pos);
    // Steps over a line feed only. After a full piece without one, text[end] is the first
    // character of the next piece and must be kept.
    pos = end + (text[end] == '\n' ? 1 : 0);
    if (line.empty() || line[0] == ';') continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon > 15) continue;
    const std::string number = line.substr(0, colon);
    const char* p = number.c_str();
    int32_t record;
    if (!ReadInt(p, &record) || record == -1) continue;
    // The terminating zero of the line is neither blank nor digit to ReadInt, so reading stops
    // there.
    Record(*data, record, line.c_str() + colon + 1);
  }
}

}  // namespace koravi::artgen
