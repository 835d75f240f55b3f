// Settings defaults and the option.dat file (little-endian, as the record is in memory on the
// machines we build for; the static_assert below keeps it so).
#include "settings/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/error_log.h"
#include "platform/files.h"
#include "settings/settings_ini.h"

namespace koravi {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "option.dat is little-endian");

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

// koravi.ini is a few lines; anything larger is not one.
constexpr size_t kMaxIniBytes = size_t{1} << 20;

// Up to `maxBytes` from the start of a regular file; `*whole` tells whether that was all of
// it. False for anything but a readable regular file (a FIFO is never waited on).
bool ReadFileHead(const std::string& path, size_t maxBytes, std::string* out, bool* whole) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  out->clear();
  *whole = false;
  char buffer[4096];
  while (ok && out->size() < maxBytes) {
    const size_t want = std::min(sizeof(buffer), maxBytes - out->size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n <= 0) {
      ok = n == 0;
      *whole = n == 0;
      break;
    }
    out->append(buffer, static_cast<size_t>(n));
  }
  if (ok && !*whole) *whole = ::read(fd, buffer, 1) == 0;
  ::close(fd);
  return ok;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SaveOrSay(const std::string& path, const std::string& bytes, platform::ErrorLog* log) {
  std::string why;
  if (platform::SaveFileReplacing(path, bytes.data(), bytes.size(), &why)) return true;
  if (log) log->Write(FileNameOf(path) + " cannot be saved (" + why + ")");
  return false;
}

void LoadIni(Settings* s, const std::string& path, platform::ErrorLog* log) {
  const IniFieldList& fields = SettingsIniFields();
  ResetIniSettings(fields, s);
  std::string text;
  bool whole = false;
  if (!ReadFileHead(path, kMaxIniBytes, &text, &whole)) return;
  if (!whole) {
    if (log) log->Write(FileNameOf(path) + " is larger than a settings file can be; not read");
    return;
  }
  const IniLog say = [log](const std::string& line) {
    if (log) log->Write(line);
  };
  ReadIniText(text, fields, s, say, FileNameOf(path));
}

}  // namespace

std::string IniPathBeside(const std::string& optionPath) {
  const size_t slash = optionPath.rfind('/');
  if (slash == std::string::npos) return kSettingsIniName;
  return optionPath.substr(0, slash + 1) + kSettingsIniName;
}

int32_t ColorBits(const Settings& s) {
  constexpr int32_t kBits[] = {16, 24, 32};
  return s.color >= 0 && s.color < 3 ? kBits[s.color] : kBits[0];
}

namespace {

void SetDefaultRecord(SettingsRecord* s) {
  std::memset(s, 0, sizeof(*s));
  s->midiOutDevice = -1;
  s->midiInDevice = -1;
  for (const DefaultKey& k : kDefaultKeys) s->keyAssignment[k.slot] = k.code;
  s->scoreSave = 1;
  s->difficult = 2;
  s->midiInput = 1;
  s->midiOutput = 1;
  s->kmController = 1;
  s->midiNoteBase = 24;
  s->midiInputBase = 24;
  s->reserved604 = 60;
  s->bga = 1;
  s->musicTitle = 1;
  s->word = 1;
  s->guide = 0;
  s->displaymode = 1;
  s->fastMiss = 1;
  s->midiBender = 3;
  s->primalWheel = 1;
  s->secondWheel = 2;
  s->midiDelay = 2;
  s->sleep = 1;
  s->sampleRate = 1;
  s->channel = 1;
  s->resolution = 1;
}

}  // namespace

void SetDefaultSettings(Settings* s) {
  ResetIniSettings(SettingsIniFields(), s);
  SetDefaultRecord(s);
}

namespace {

void LoadOptionFile(Settings* s, const std::string& path) {
  std::string bytes;
  bool whole = false;
  if (!ReadFileHead(path, kOptionFileSize, &bytes, &whole)) return SetDefaultRecord(s);
  DecodeOptionFile(bytes, s);
}

}  // namespace

void LoadSettings(Settings* s, const std::string& path, platform::ErrorLog* log) {
  LoadOptionFile(s, path);
  LoadIni(s, IniPathBeside(path), log);
}

void DecodeOptionFile(std::string_view bytes, Settings* s) {
  int32_t version = 0;
  if (bytes.size() < sizeof(version)) return SetDefaultRecord(s);
  std::memcpy(&version, bytes.data(), sizeof(version));
  if (version != kSettingsVersion) return SetDefaultRecord(s);
  bytes.remove_prefix(sizeof(version));
  // Fields past the end of a short file stay 0, as they were before the load.
  SettingsRecord* r = s;
  std::memset(r, 0, sizeof(*r));
  std::memcpy(r, bytes.data(), std::min(bytes.size(), sizeof(*r)));
}

std::string EncodeOptionFile(const Settings& s) {
  std::string bytes(kOptionFileSize, '\0');
  const int32_t version = kSettingsVersion;
  const SettingsRecord& r = s;
  std::memcpy(bytes.data(), &version, sizeof(version));
  std::memcpy(bytes.data() + sizeof(version), &r, sizeof(r));
  return bytes;
}

bool SaveSettings(const Settings& s, const std::string& path, platform::ErrorLog* log) {
  bool saved = SaveOrSay(path, EncodeOptionFile(s), log);
  const IniFieldList& fields = SettingsIniFields();
  if (IniWorthSaving(s, fields))
    saved &= SaveOrSay(IniPathBeside(path), WriteIniText(s, fields), log);
  return saved;
}

}  // namespace koravi
