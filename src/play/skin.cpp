// The skin reader: "NUMBER: values" lines into the fixed tables of SkinLayout, then the
// bitmaps. Record numbers select a table and a group; every index is checked against its
// table before anything is written.
#include "play/skin.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "resources/resource_file.h"

namespace koravi {
namespace {

// ReadSkinText hands on at most this many characters at a time; what is left of a longer line is
// then read as a line of its own.
constexpr size_t kMaxLineLength = 255;
constexpr size_t kMaxRecordDigits = 15;  // the ":" must come within the first 16 characters
constexpr int32_t kMaxValues = 13;       // the longest group (a key's chip animations)

// Where each group of a record starts; the last entry is the record's size.
constexpr int32_t kKeyGroups[] = {
    kKeyX,         kKeyNormalChip, kKeyPressed1OffsetY, kKeyGreatFlashOffsetY, kKeyGuideOffsetY,
    kKeyFieldCount};
// A group's length is the next entry minus its own, so the entries must ascend and the field count
// must stay last.
constexpr int32_t kOctaveGroups[] = {kOctaveX, kOctaveBase1X, kOctaveOverlayX, kOctaveWordX,
                                     kOctaveFieldCount};
constexpr int32_t kWheelGroups[] = {kWheelX,          kWheelMiddleChip, kWheelAX,
                                    kWheelBX,         kWheelOverlayX,   kWheelGreatFlashX,
                                    kWheelLightGroup, kWheelFieldCount};
static_assert(std::size(kKeyGroups) == 6 && kKeyFieldCount == 27, "five key groups, 27 values");
static_assert(kKeyPressed1OffsetY - kKeyNormalChip == kMaxValues, "the longest group fits");
static_assert(std::size(kOctaveGroups) == 5 && kOctaveFieldCount == 17,
              "four octave groups, 17 values");
static_assert(std::size(kWheelGroups) == 8 && kWheelFieldCount == 27,
              "seven wheel groups, 27 values");

// The six characters that isspace accepts in the C locale, tested directly so that neither the
// locale nor a negative char matters.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// A decimal integer after optional blanks and sign, as "%d" reads one. False (and `p` left
// where it was) when no digit follows.
bool ReadInt(std::string_view s, size_t* p, int32_t* out) {
  // Works on a copy of the position, so a failed read consumes nothing, not even the blanks or a
  // sign with no digit right behind it.
  size_t i = *p;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  int64_t v = 0;
  // The cap at 2^40 keeps v * 10 from overflowing however many digits follow, and still lies
  // beyond int32_t, so Saturate pins the result: 99999999999999 gives 2147483647. The surplus
  // digits are consumed all the same, so the next value starts after them.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    v = std::min<int64_t>(v * 10 + (s[i] - '0'), int64_t{1} << 40);
  *out = Saturate(negative ? -v : v);
  *p = i;
  return true;
}

// Up to `max` values; returns how many were read before the first that could not be.
int32_t ReadInts(std::string_view s, size_t p, int32_t* out, int32_t max) {
  // Only blanks may separate values: "5 6,7" gives 5 and 6 and stops at the comma. A failing
  // ReadInt does not write its output, so entries from n on stay unset.
  int32_t n = 0;
  while (n < max && ReadInt(s, &p, &out[n])) ++n;
  return n;
}

// The record number as atoi reads it: blanks, a sign, digits; 0 when there are none.
int32_t RecordNumber(std::string_view s) {
  // Text after the digits is ignored, so "12abc" is record 12. The 0 for a missing number matches
  // no entry of kSkinRecords, whose lowest number is 1.
  size_t p = 0;
  int32_t v = 0;
  return ReadInt(s, &p, &v) ? v : 0;
}

// The values of one group into fields[0..count); a partial line sets only what it has.
void ReadGroup(std::string_view values, int32_t* fields, int32_t count) {
  int32_t read[kMaxValues];
  // Keeps the read inside the buffer, which holds kMaxValues entries.
  count = std::min(count, kMaxValues);
  const int32_t n = ReadInts(values, 0, read, count);
  std::copy(read, read + n, fields);
}

// Group `group` of a record whose groups start as `starts` gives (count + 1 entries).
void ReadRecordGroup(std::string_view values, int32_t* record, const int32_t* starts,
                     int32_t groupCount, int32_t group) {
  // The group is the last digit of a record number and can be up to 9, more than any of the tables
  // has; such a line is ignored.
  if (group < 0 || group >= groupCount) return;
  ReadGroup(values, record + starts[group], starts[group + 1] - starts[group]);
}

void ReadBitmapName(SkinLayout* layout, int32_t, std::string_view values) {
  size_t p = 0;
  int32_t slot = 0;
  // The slot comes from the file and indexes bitmapNames, so it is checked before use; a line
  // without a number is dropped as well.
  if (!ReadInt(values, &p, &slot) || slot < 0 || slot >= kSkinPlaneCount) return;
  while (p < values.size() && IsBlank(values[p])) ++p;
  // The name ends at the first blank, so a file name with a space in it is cut there.
  size_t end = p;
  while (end < values.size() && !IsBlank(values[end])) ++end;
  if (end == p) return;
  char* name = layout->bitmapNames[slot];
  // A name that is too long is shortened to leave room for the terminating zero.
  const size_t length = std::min<size_t>(end - p, kSkinNameSize - 1);
  std::memcpy(name, values.data() + p, length);
  name[length] = '\0';
}

void ReadSprite(SkinLayout* layout, int32_t, std::string_view values) {
  int32_t v[8];
  // The first value is the sprite's index and counts in n, hence the fields[i - 1] below. "5 2 0
  // 40" sets plane 2, sourceX 0 and sourceY 40 of sprite 5 and leaves its other four fields as
  // they were.
  const int32_t n = ReadInts(values, 0, v, 8);
  if (n < 1 || v[0] < 0 || v[0] >= kSpriteCount) return;
  SkinSprite& s = layout->sprites[v[0]];
  int32_t* fields[] = {&s.plane,  &s.sourceX, &s.sourceY, &s.width,
                       &s.height, &s.offsetX, &s.offsetY};
  for (int32_t i = 1; i < n; ++i) *fields[i - 1] = v[i];
}

void ReadAnimation(SkinLayout* layout, int32_t, std::string_view values) {
  int32_t v[1 + kAnimationFrames];
  // As with a sprite, the first value picks the entry. With n values read, n - 1 frames are
  // written and the later frames keep what they held.
  const int32_t n = ReadInts(values, 0, v, 1 + kAnimationFrames);
  if (n < 1 || v[0] < 0 || v[0] >= kAnimationCount) return;
  std::copy(v + 1, v + n, layout->animations[v[0]]);
}

void ReadFields(std::string_view values, std::initializer_list<int32_t*> fields) {
  int32_t v[kMaxValues];
  // Reads no more values than there are targets, and no more than the buffer holds; targets
  // without a value are left alone.
  const int32_t n =
      ReadInts(values, 0, v, std::min(kMaxValues, static_cast<int32_t>(fields.size())));
  int32_t i = 0;
  for (int32_t* f : fields) {
    if (i >= n) break;
    *f = v[i++];
  }
}

void ReadTitleExtra(SkinLayout* layout, int32_t, std::string_view values) {
  int32_t v[6];
  const int32_t n = ReadInts(values, 0, v, 6);
  // The values are stored back to front: "1 2 3" sets titleExtra[5] to 1, [4] to 2 and [3] to 3.
  for (int32_t i = 0; i < n; ++i) layout->titleExtra[5 - i] = v[i];
}

void ReadPicture(SkinLayout* layout, int32_t k, std::string_view values) {
  SkinPicture& pic = layout->pictures[k];
  ReadFields(values, {&pic.x, &pic.y, &pic.z});
}

// The values of a record whose values go to `Fields`, in order.
template <auto... Fields>
void ReadInto(SkinLayout* layout, int32_t, std::string_view values) {
  // The members are template arguments, so each list of them yields a plain function with the
  // signature that kSkinRecords needs. Their order in the table is the order of the values on the
  // line.
  ReadFields(values, {&(layout->*Fields)...});
}

// One less than the entries, because the last one is the end of the record and starts no group.
constexpr int32_t kKeyGroupCount = static_cast<int32_t>(std::size(kKeyGroups)) - 1;
constexpr int32_t kOctaveGroupCount = static_cast<int32_t>(std::size(kOctaveGroups)) - 1;
constexpr int32_t kWheelGroupCount = static_cast<int32_t>(std::size(kWheelGroups)) - 1;

// A grouped record's number: ten per key, wheel or octave, the last digit its group.
void ReadKeyGroup(SkinLayout* layout, int32_t index, std::string_view values) {
  // The index counts from the kind's first number. Record 23 is index 13, so key 1, group 3;
  // record 25 would be group 5, which a key does not have, and is ignored. The end given in
  // kSkinRecords keeps index / 10 inside the table.
  ReadRecordGroup(values, layout->keys[index / 10], kKeyGroups, kKeyGroupCount, index % 10);
}
void ReadWheelGroup(SkinLayout* layout, int32_t index, std::string_view values) {
  ReadRecordGroup(values, layout->wheels[index / 10], kWheelGroups, kWheelGroupCount, index % 10);
}
void ReadOctaveGroup(SkinLayout* layout, int32_t index, std::string_view values) {
  ReadRecordGroup(values, layout->octaves[index / 10], kOctaveGroups, kOctaveGroupCount,
                  index % 10);
}

void ReadRecord(SkinLayout* layout, int32_t record, std::string_view values) {
  for (const SkinRecord& kind : kSkinRecords) {
    // Ranges are half open and the first match wins. The reader gets the number relative to the
    // range's start; a number in no range is skipped without a message.
    if (record >= kind.first && record < kind.end) {
      kind.read(layout, record - kind.first, values);
      return;
    }
  }
}

// Turns CR LF into LF, so line ends look the same to ReadSkinText and the CR does not count
// towards the line length. A CR without an LF behind it stays.
std::string TextMode(const uint8_t* data, size_t size) {
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
    text += static_cast<char>(data[i]);
  }
  return text;
}

}  // namespace

// The grouped records' first numbers are multiples of ten, so that a number's last digit
// is its group.
const std::array<SkinRecord, kSkinRecordKinds> kSkinRecords = {{
    {"bitmap", 1, 2, 1, ReadBitmapName},
    {"sprite", 2, 3, 1, ReadSprite},
    {"animation", 3, 4, 1, ReadAnimation},
    {"lane", 6, 7, 1,
     ReadInto<&SkinLayout::laneLength, &SkinLayout::judgmentLineOffset,
              &SkinLayout::hiddenLaneLength>},
    {"scroll scale", 7, 8, 1, ReadInto<&SkinLayout::scrollScale>},
    {"key", 10, 10 + 10 * kSkinKeyCount, 10, ReadKeyGroup},
    {"wheel", 130, 130 + 10 * kWheelCount, 10, ReadWheelGroup},
    {"octave", 200, 200 + 10 * kJudgeLightCount, 10, ReadOctaveGroup},
    {"gauge", 300, 301, 1, ReadInto<&SkinLayout::gaugeX, &SkinLayout::gaugeY>},
    {"gauge sprite", 301, 302, 1, ReadInto<&SkinLayout::gaugeSprite>},
    {"history", 310, 311, 1, ReadInto<&SkinLayout::historyX, &SkinLayout::historyY>},
    {"history sprites", 311, 312, 1,
     ReadInto<&SkinLayout::historyGreat, &SkinLayout::historyGood, &SkinLayout::historyMiss,
              &SkinLayout::historyFrame>},
    {"title", 320, 321, 1, ReadInto<&SkinLayout::titleX, &SkinLayout::titleY>},
    {"title extra", 321, 322, 1, ReadTitleExtra},
    {"title last", 322, 323, 1, ReadInto<&SkinLayout::titleLast>},
    {"picture", 400, 400 + kPictureCount, 1, ReadPicture},
}};

// Resets only the fields that mark an entry as present: -1 for a position, an empty string for a
// bitmap name. Other values, such as sprite sizes and animation frames, stay until a line
// overwrites them.
void ResetSkinLayout(SkinLayout* layout) {
  for (SkinSprite& s : layout->sprites) s.plane = 0;
  for (SkinPicture& p : layout->pictures) p.z = 0;
  for (char* name : layout->bitmapNames) name[0] = '\0';
  for (auto& key : layout->keys) key[kKeyX] = -1;
  for (auto& octave : layout->octaves) octave[kOctaveX] = -1;
  for (auto& wheel : layout->wheels) wheel[kWheelX] = -1;
  layout->gaugeX = -1;
  layout->historyX = -1;
  layout->titleX = -1;
}

void ReadSkinLine(SkinLayout* layout, std::string_view line) {
  if (line.empty() || line[0] == ';') return;
  // Looks for the colon at positions 0 to 15 only; a line with a later colon, or none, is skipped
  // like a comment.
  const size_t colon = line.substr(0, kMaxRecordDigits + 1).find(':');
  if (colon == std::string_view::npos) return;
  const int32_t record = RecordNumber(line.substr(0, colon));
  if (record == -1) return;
  ReadRecord(layout, record, line.substr(colon + 1));
}

void ReadSkinText(SkinLayout* layout, std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    // The search for the line feed stays within one piece. A line of 300 characters is read as
    // pieces of 255 and 45, and the second needs a record number of its own to have any effect. A
    // line of exactly 255 leaves just its line feed, which reads as an empty line.
    const size_t limit = std::min(text.size(), at + kMaxLineLength);
    const size_t feed = text.substr(at, limit - at).find('\n');
    if (feed == std::string_view::npos) {
      if (limit == text.size()) return;  // the last line has no line feed: not read
      ReadSkinLine(layout, text.substr(at, limit - at));
      at = limit;
      continue;
    }
    ReadSkinLine(layout, text.substr(at, feed));
    at += feed + 1;
  }
}

SkinTimes SkinTimesOf(const SkinLayout& layout) {
  SkinTimes t;
  for (int32_t k = 0; k < kSkinKeyCount; ++k) {
    t.greatFlash[k] = layout.keys[k][kKeyGreatFlashTime];
    t.goodFlash[k] = layout.keys[k][kKeyGoodFlashTime];
  }
  for (int32_t w = 0; w < kWheelCount; ++w) {
    const int32_t* wheel = layout.wheels[w];
    t.wheelGreatFlash[w] = wheel[kWheelGreatFlashTime];
    t.wheelGoodFlash[w] = wheel[kWheelGoodFlashTime];
    // A wheel that the skin does not place has -1 at kWheelX from ResetSkinLayout; its light group
    // becomes -1 too, instead of whatever the field still holds.
    t.wheelLightGroup[w] = wheel[kWheelX] == -1 ? -1 : wheel[kWheelLightGroup];
  }
  for (int32_t o = 0; o < kJudgeLightCount; ++o)
    t.lightTime[o] = layout.octaves[o][kOctaveLightTime];
  return t;
}

// The planes are held by reference and must outlive the skin; the log may be null, and then
// failures go unreported.
Skin::Skin(std::array<platform::Plane, kSkinPlaneCount>& planes, platform::ErrorLog* log)
    : planes_(planes), log_(log) {}

bool Skin::Load(const char* fileName) {
  const std::string name = fileName != nullptr ? fileName : "";
  // False means that nothing new was loaded, either because this skin is the current one or
  // because its file could not be read.
  if (name == layout_.loadedName) return false;
  // Set before the file is read, so a skin that failed is not tried again when the same name is
  // asked for next; another name has to come in between.
  layout_.loadedName = name;
  ResetSkinLayout(&layout_);
  ResourceFile file;
  if (file.Read(name, platform::FileKind::kScript) != ResourceFile::kOk) {
    if (log_) log_->Write("cannot read skin " + name);
    return false;
  }
  // The text must be copied out before Close. The temporary string lives until ReadSkinText
  // returns, which is long enough for the views into it.
  ReadSkinText(&layout_, TextMode(file.GetMemory(), file.GetSize()));
  file.Close();
  LoadBitmaps();
  return true;
}

void Skin::LoadBitmaps() {
  ResourceFile file;
  // Starts at 1: plane 0 is not loaded here even if a bitmap line names it.
  for (int32_t i = 1; i < kSkinPlaneCount; ++i) {
    const char* name = layout_.bitmapNames[i];
    // A slot without a name keeps the picture its plane already has.
    if (name[0] == '\0') continue;
    platform::Plane& plane = planes_[static_cast<size_t>(i)];
    // The old picture goes first, so a file that cannot be read does not leave the previous skin's
    // bitmap in the slot.
    plane.Release();
    // The file's memory is touched only after a successful read, and the bitmap is made from it
    // before Close. One ResourceFile serves all slots, so it is closed after a failure as well.
    const bool loaded = file.Read(name, platform::FileKind::kImage) == ResourceFile::kOk &&
                        plane.LoadBitmap(file.GetMemory(), file.GetSize());
    file.Close();
    if (loaded)
      plane.SetColorKey(0);
    else if (log_)
      log_->Write(std::string("cannot load skin bitmap ") + name);
  }
}

}  // namespace koravi
