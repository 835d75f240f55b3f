// Settings defaults and the option.dat file (little-endian, as the record is in memory on the
// machines we build for; the static_assert below keeps it so).
#include "settings/settings.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace koravi {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "option.dat is little-endian");

struct DefaultKey {
  int slot;
  int32_t code;
};
// Octave 3 on the bottom letter row (white keys) and the home row (black keys); the left
// wheel on the arrow keys.
constexpr DefaultKey kDefaultKeys[] = {
    {42, 0x2C}, {43, 0x1F}, {44, 0x2D}, {45, 0x20}, {46, 0x2E}, {48, 0x2F},  {49, 0x22},
    {50, 0x30}, {51, 0x23}, {52, 0x31}, {53, 0x24}, {54, 0x32}, {101, 0xD0}, {103, 0xC8},
};

}  // namespace

int32_t ColorBits(const Settings& s) {
  constexpr int32_t kBits[] = {16, 24, 32};
  return s.color >= 0 && s.color < 3 ? kBits[s.color] : kBits[0];
}

void SetDefaultSettings(Settings* s) {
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

void LoadSettings(Settings* s, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    SetDefaultSettings(s);
    return;
  }
  int32_t version = 0;
  if (std::fread(&version, 1, sizeof(version), f) != sizeof(version) ||
      version != kSettingsVersion) {
    SetDefaultSettings(s);
    std::fclose(f);
    return;
  }
  // Fields past the end of a short file stay 0, as they were before the load.
  std::memset(s, 0, sizeof(*s));
  (void)std::fread(s, 1, sizeof(*s), f);
  std::fclose(f);
}

bool SaveSettings(const Settings& s, const std::string& path, std::string* error) {
  uint8_t bytes[kOptionFileSize];
  const int32_t version = kSettingsVersion;
  std::memcpy(bytes, &version, sizeof(version));
  std::memcpy(bytes + sizeof(version), &s, sizeof(s));
  std::string why;
  const bool saved = platform::SaveFileReplacing(path, bytes, sizeof(bytes), &why);
  if (!saved && error) *error = why;
  return saved;
}

}  // namespace koravi
