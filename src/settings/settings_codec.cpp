// The settings codec: option.dat's record and its fields, the defaults, and the load and save
// of both settings files. This is the only place that knows the record's integers; it turns
// each into its typed member once, at load, and back at save. (The record is little-endian,
// as it is in memory on the machines we build for; the static_assert below keeps it so.)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "platform/error_log.h"
#include "platform/files.h"
#include "settings/field_access.h"
#include "settings/settings.h"
#include "settings/settings_ini.h"

namespace koravi {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "option.dat is little-endian");

// option.dat after its version word: 167 int32 fields with no gaps, in this order.
struct SettingsRecord {
  int32_t keyAssignment[kKeySlotCount];
  int32_t displaymode;
  int32_t color;
  int32_t debugReport;
  int32_t defaultFolder;
  int32_t scoreSave;
  int32_t midiDelay;
  int32_t sleep;
  int32_t sampleRate;
  int32_t channel;
  int32_t resolution;
  int32_t flash;
  int32_t musicTitle;
  int32_t word;
  int32_t bga;
  int32_t translucent;
  int32_t longChip;
  int32_t guide;
  int32_t difficult;
  int32_t forceTerminate;
  int32_t fastMiss;
  int32_t tightJudge;
  int32_t midiNoteBase;
  int32_t midiInputBase;
  int32_t reserved604;  // set by the defaults, read by nothing
  int32_t missVolume;
  int32_t goodVolume;
  int32_t midiOutput;
  int32_t midiOutDevice;
  int32_t midiInput;
  int32_t midiInDevice;
  int32_t midiBender;
  int32_t midiVelocity;
  int32_t kmController;
  int32_t primalWheel;
  int32_t secondWheel;
  int32_t autoShift;
  int32_t autoWheel;
  int32_t autoHold;
  int32_t reserved664;  // set by nothing but a load
};
static_assert(sizeof(SettingsRecord) == 668, "the record is stored byte for byte in option.dat");
static_assert(offsetof(SettingsRecord, displaymode) == 512 &&
                  offsetof(SettingsRecord, tightJudge) == 592 &&
                  offsetof(SettingsRecord, midiOutDevice) == 620 &&
                  offsetof(SettingsRecord, reserved664) == 664,
              "the record's field offsets are part of option.dat");
static_assert(kOptionFileSize == 4 + sizeof(SettingsRecord), "version word + record");

// One field of the record and its typed member. `fresh` is a fresh installation's value, and
// what a value outside min..max becomes.
struct RecordField {
  const char* name;  // as the log names it: the option label, else the field's name
  int32_t SettingsRecord::*raw;
  int32_t min, max, fresh;
  int32_t (*get)(const Settings&);
  void (*set)(Settings*, int32_t);
};

template <auto kMember>
constexpr RecordField Field(const char* name, int32_t SettingsRecord::*raw, int32_t min,
                            int32_t max, int32_t fresh) {
  return {name, raw, min, max, fresh, &FieldGet<kMember>, &FieldSet<kMember>};
}

using R = SettingsRecord;
using S = Settings;
constexpr RecordField kRecordFields[] = {
    Field<&S::displaymode>("Displaymode", &R::displaymode, 0, 1, 1),
    Field<&S::color>("Color", &R::color, 0, 2, 0),
    Field<&S::debugReport>("Debug Report", &R::debugReport, 0, 1, 0),
    Field<&S::defaultFolder>("Default Folder", &R::defaultFolder, 0, 2, 0),
    Field<&S::scoreSave>("Score Save", &R::scoreSave, 0, 1, 1),
    Field<&S::midiDelay>("MIDI Delay", &R::midiDelay, 0, 5, 2),
    Field<&S::sleep>("Sleep", &R::sleep, 0, 5, 1),
    Field<&S::sampleRate>("Sample Rate", &R::sampleRate, 0, 2, 1),
    Field<&S::channel>("Channel", &R::channel, 0, 1, 1),
    Field<&S::resolution>("Resolution", &R::resolution, 0, 1, 1),
    Field<&S::flash>("Flash", &R::flash, 0, 1, 0),
    Field<&S::musicTitle>("MusicTitle", &R::musicTitle, 0, 1, 1),
    Field<&S::word>("Word", &R::word, 0, 1, 1),
    Field<&S::bga>("BGA", &R::bga, 0, 1, 1),
    Field<&S::translucent>("Translucent", &R::translucent, 0, 1, 0),
    Field<&S::longChip>("LongChip", &R::longChip, 0, 1, 0),
    Field<&S::guide>("Guide", &R::guide, 0, 1, 0),
    Field<&S::difficult>("Difficult", &R::difficult, 0, 5, 2),
    Field<&S::forceTerminate>("Force Terminate", &R::forceTerminate, 0, 1, 0),
    Field<&S::fastMiss>("Fast Miss", &R::fastMiss, 0, 1, 1),
    Field<&S::tightJudge>("Tight Judge", &R::tightJudge, 0, 1, 0),
    Field<&S::midiNoteBase>("midiNoteBase", &R::midiNoteBase, 0, 127, 24),
    Field<&S::midiInputBase>("midiInputBase", &R::midiInputBase, 0, 127, 24),
    Field<&S::missVolume>("Miss Volume", &R::missVolume, 0, 2, 0),
    Field<&S::goodVolume>("Good Volume", &R::goodVolume, 0, 2, 0),
    Field<&S::midiOutput>("MIDI Output", &R::midiOutput, 0, 1, 1),
    Field<&S::midiOutDevice>("midiOutDevice", &R::midiOutDevice, -1, kMaxMidiDeviceNumber, -1),
    Field<&S::midiInput>("MIDI Input", &R::midiInput, 0, 1, 1),
    Field<&S::midiInDevice>("midiInDevice", &R::midiInDevice, -1, kMaxMidiDeviceNumber, -1),
    Field<&S::midiBender>("MIDI Bender", &R::midiBender, 0, 3, 3),
    Field<&S::midiVelocity>("MIDI Velocity", &R::midiVelocity, 0, 1, 0),
    Field<&S::kmController>("KM Controller", &R::kmController, 0, 1, 1),
    Field<&S::primalWheel>("Primal Wheel", &R::primalWheel, 0, 3, 1),
    Field<&S::secondWheel>("Second Wheel", &R::secondWheel, 0, 3, 2),
    Field<&S::autoShift>("Auto Shift", &R::autoShift, 0, 1, 0),
    Field<&S::autoWheel>("Auto Wheel", &R::autoWheel, 0, 3, 0),
    Field<&S::autoHold>("Auto Hold", &R::autoHold, 0, 1, 0),
};
// Every word of the record is a key entry, a field above or one of the two reserved words.
static_assert(kKeySlotCount + std::size(kRecordFields) + 2 == sizeof(SettingsRecord) / 4,
              "each record field has its row");

constexpr int32_t kFreshReserved604 = 60;

struct DefaultKey {
  int slot;
  int32_t code;
};
// Octave 3 on the bottom letter row (white keys) and the home row (black keys); octave 4 on
// the top letter row (white keys) and the number row (black keys), as computer-keyboard
// pianos lay out two octaves; the left wheel on the arrow keys. None of these is a key a play
// reads as a command (Escape, Space, Shift, the page and side arrows).
constexpr DefaultKey kDefaultKeys[] = {
    {42, 0x2C},  {43, 0x1F},  {44, 0x2D}, {45, 0x20}, {46, 0x2E}, {48, 0x2F}, {49, 0x22},
    {50, 0x30},  {51, 0x23},  {52, 0x31}, {53, 0x24}, {54, 0x32},  // Z S X D C V G B H N J M
    {56, 0x10},  {57, 0x03},  {58, 0x11}, {59, 0x04}, {60, 0x12}, {62, 0x13}, {63, 0x06},
    {64, 0x14},  {65, 0x07},  {66, 0x15}, {67, 0x08}, {68, 0x16},  // Q 2 W 3 E R 5 T 6 Y 7 U
    {101, 0xD0}, {103, 0xC8},
};

bool InRange(const RecordField& f, int32_t v) { return v >= f.min && v <= f.max; }
bool IsKeyCode(int32_t code) { return code >= 0 && code <= kMaxKeyCode; }

SettingsRecord FreshRecord() {
  SettingsRecord r{};
  for (const RecordField& f : kRecordFields) r.*f.raw = f.fresh;
  for (const DefaultKey& k : kDefaultKeys) r.keyAssignment[k.slot] = k.code;
  r.reserved604 = kFreshReserved604;
  return r;
}

}  // namespace

// The record as read, kept in Settings for the next save.
struct SettingsCodec {
  static SettingsRecord Kept(const Settings& s) {
    SettingsRecord r;
    std::memcpy(&r, s.files.optionRecord_.data(), sizeof(r));
    return r;
  }
  static void Keep(const SettingsRecord& r, Settings* s) {
    std::memcpy(s->files.optionRecord_.data(), &r, sizeof(r));
  }
};

namespace {

// The typed members from `r`, each value outside its range replaced and named in `log`.
void FromRecord(const SettingsRecord& r, Settings* s, const SettingsLog& log,
                std::string_view fileName) {
  const auto say = [&](const std::string& what) {
    if (log) log(std::string(fileName) + ": " + what);
  };
  for (const RecordField& f : kRecordFields) {
    const int32_t v = r.*f.raw;
    if (!InRange(f, v)) {
      say(std::string(f.name) + " is " + std::to_string(v) + ", outside " + std::to_string(f.min) +
          ".." + std::to_string(f.max) + "; " + std::to_string(f.fresh) + " is used");
    }
    f.set(s, InRange(f, v) ? v : f.fresh);
  }
  for (int32_t slot = 0; slot < kKeySlotCount; ++slot) {
    const int32_t code = r.keyAssignment[slot];
    if (!IsKeyCode(code)) {
      say("the key of note slot " + std::to_string(slot) + " is " + std::to_string(code) +
          ", not a key code 0.." + std::to_string(kMaxKeyCode) + "; no key is used");
    }
    s->keyAssignment[slot] = IsKeyCode(code) ? code : 0;
  }
  SettingsCodec::Keep(r, s);
}

// The kept record with every member that differs from what its bytes decode to written anew.
SettingsRecord ToRecord(const Settings& s) {
  SettingsRecord r = SettingsCodec::Kept(s);
  for (const RecordField& f : kRecordFields) {
    const int32_t kept = InRange(f, r.*f.raw) ? r.*f.raw : f.fresh;
    if (f.get(s) != kept) r.*f.raw = f.get(s);
  }
  for (int32_t slot = 0; slot < kKeySlotCount; ++slot) {
    int32_t& raw = r.keyAssignment[slot];
    const int32_t kept = IsKeyCode(raw) ? raw : 0;
    if (s.keyAssignment[slot] != kept) raw = s.keyAssignment[slot];
  }
  return r;
}

// koravi.ini is a few lines; anything larger is not one.
constexpr size_t kMaxIniBytes = size_t{1} << 20;

// Up to `maxBytes` from the start of a regular file; `*whole` tells whether that was all of
// it. False for anything but a readable regular file (through the platform's one way of
// opening outside files: a FIFO is never waited on, a device never read).
bool ReadFileHead(const std::string& path, size_t maxBytes, std::string* out, bool* whole) {
  *whole = false;
  if (platform::ReadInputFileHead(path, maxBytes + 1, out) != platform::OpenResult::kOk) {
    out->clear();
    return false;
  }
  *whole = out->size() <= maxBytes;
  if (!*whole) out->resize(maxBytes);
  return true;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SaveOrSay(const std::string& path, const std::string& bytes, const SettingsLog& log) {
  std::string why;
  if (platform::SaveFileReplacing(path, bytes.data(), bytes.size(), &why)) return true;
  if (log) log(FileNameOf(path) + " cannot be saved (" + why + ")");
  return false;
}

void LoadIni(Settings* s, const std::string& path, const SettingsLog& log) {
  const IniFieldList& fields = SettingsIniFields();
  ResetIniSettings(fields, s);
  std::string text;
  bool whole = false;
  if (!ReadFileHead(path, kMaxIniBytes, &text, &whole)) return;
  if (!whole) {
    if (log) log(FileNameOf(path) + " is larger than a settings file can be; not read");
    return;
  }
  ReadIniText(text, fields, s, log, FileNameOf(path));
}

}  // namespace

std::string IniPathBeside(const std::string& optionPath) {
  const size_t slash = optionPath.rfind('/');
  if (slash == std::string::npos) return kSettingsIniName;
  return optionPath.substr(0, slash + 1) + kSettingsIniName;
}

int32_t ColorBits(const Settings& s) {
  constexpr int32_t kBits[] = {16, 24, 32};
  return kBits[ChoiceIndex(s.color)];
}

void SetDefaultSettings(Settings* s) {
  ResetIniSettings(SettingsIniFields(), s);
  FromRecord(FreshRecord(), s, {}, {});
}

void DecodeOptionFile(std::string_view bytes, Settings* s, const SettingsLog& log,
                      std::string_view fileName) {
  int32_t version = 0;
  if (bytes.size() >= sizeof(version)) std::memcpy(&version, bytes.data(), sizeof(version));
  if (bytes.size() < sizeof(version) || version != kSettingsVersion) {
    return FromRecord(FreshRecord(), s, {}, {});
  }
  bytes.remove_prefix(sizeof(version));
  // Fields past the end of a short file are 0, as they were before the load.
  SettingsRecord r{};
  std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof(r)));
  FromRecord(r, s, log, fileName);
}

std::string EncodeOptionFile(const Settings& s) {
  std::string bytes(kOptionFileSize, '\0');
  const int32_t version = kSettingsVersion;
  const SettingsRecord r = ToRecord(s);
  std::memcpy(bytes.data(), &version, sizeof(version));
  std::memcpy(bytes.data() + sizeof(version), &r, sizeof(r));
  return bytes;
}

SettingsLog ToErrorLog(platform::ErrorLog* log) {
  return [log](const std::string& line) { log->Write(line); };
}

void LoadSettings(Settings* s, const std::string& path, const SettingsLog& log) {
  std::string bytes;
  bool whole = false;
  if (!ReadFileHead(path, kOptionFileSize, &bytes, &whole)) bytes.clear();
  DecodeOptionFile(bytes, s, log, FileNameOf(path));
  LoadIni(s, IniPathBeside(path), log);
}

bool SaveSettings(const Settings& s, const std::string& path, const SettingsLog& log) {
  bool saved = SaveOrSay(path, EncodeOptionFile(s), log);
  const IniFieldList& fields = SettingsIniFields();
  if (IniWorthSaving(s, fields))
    saved &= SaveOrSay(IniPathBeside(path), WriteIniText(s, fields), log);
  return saved;
}

}  // namespace koravi
