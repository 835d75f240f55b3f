// Fuzz target for the song-list header reader, which reads every script found below the song
// folders at start-up, before the player picks one: the input is the head of a script. The
// fields it gives are cut to the lengths the song table stores.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  koravi::SongListInfo info;
  koravi::ReadSongListInfoText(std::string_view(reinterpret_cast<const char*>(data), size), &info);
  for (const std::string* field : {&info.title, &info.genre, &info.artist, &info.comment}) {
    if (field->size() >= static_cast<size_t>(koravi::kHeaderTextSize)) __builtin_trap();
  }
  return 0;
}
