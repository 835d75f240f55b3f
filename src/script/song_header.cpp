// SongHeader defaults and its bounded text fields.
#include "script/song_header.h"

#include <cstring>

namespace koravi {

void ResetSongHeader(SongHeader* header) {
  std::memset(header, 0, sizeof(*header));
  header->bpm = 120;
  header->goodWindow = 16;
  header->greatWindow = 10;
  header->blank = 2000;
  // The range starts inverted, lowest above highest, which marks a song without keyboard chips.
  header->lowestOctave = 7;
  header->highestOctave = 0;
}

void SetHeaderText(char (&field)[kHeaderTextSize], const char* value) {
  // Looks at no more than 127 bytes, leaving room for the terminator.
  const size_t n = strnlen(value, kHeaderTextSize - 1);
  std::memcpy(field, value, n);
  field[n] = '\0';
}

}  // namespace koravi
