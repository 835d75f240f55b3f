// koravi-artgen OUT_DIR [PREVIEW_DIR]: draws the nine fixed images into OUT_DIR as 24-bit
// Windows bitmaps and, when asked, PNG copies for looking at.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "artwork.h"
#include "mock.h"
#include "platform/image_io.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: koravi-artgen OUT_DIR [PREVIEW_DIR]\n");
    return 2;
  }
  std::string error;
  if (!koravi::artgen::InitFonts(&error)) {
    std::fprintf(stderr, "koravi-artgen: %s\n", error.c_str());
    return 1;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  if (argc == 3) std::filesystem::create_directories(argv[2]);
  int failures = 0;
  std::vector<koravi::platform::Plane> slots;
  for (const auto& art : koravi::artgen::AllArtwork()) {
    slots.push_back(art.draw());
    koravi::platform::Plane& plane = slots.back();
    if (!koravi::platform::SaveBitmap(plane, (out / art.file).string())) {
      std::fprintf(stderr, "koravi-artgen: cannot write %s\n", (out / art.file).c_str());
      ++failures;
    }
    if (argc == 3) {
      std::filesystem::path png = std::filesystem::path(argv[2]) / art.file;
      png.replace_extension(".png");
      if (!koravi::platform::SavePng(plane, png.string())) {
        std::fprintf(stderr, "koravi-artgen: cannot write %s\n", png.c_str());
        ++failures;
      }
    }
  }
  if (argc == 3) {
    // Slots 0-7 are keyed on black, as the game sets them.
    for (size_t i = 0; i + 1 < slots.size(); ++i) slots[i].SetColorKey(0);
    const std::filesystem::path dir = argv[2];
    if (!koravi::platform::SavePng(koravi::artgen::MockMainMenu(slots), (dir / "mock_main_menu.png").string())) ++failures;
    if (!koravi::platform::SavePng(koravi::artgen::MockSongMenu(slots), (dir / "mock_song_menu.png").string())) ++failures;
    if (!koravi::platform::SavePng(koravi::artgen::MockTextScreen(slots), (dir / "mock_text_screen.png").string())) ++failures;
    if (!koravi::platform::SavePng(koravi::artgen::MockMusicSelect(slots), (dir / "mock_music_select.png").string())) ++failures;
    if (!koravi::platform::SavePng(koravi::artgen::MockResult(slots), (dir / "mock_result.png").string())) ++failures;
    if (!koravi::platform::SavePng(koravi::artgen::MockSmallFont(slots), (dir / "mock_small_font.png").string())) ++failures;
  }
  koravi::artgen::ShutdownFonts();
  return failures ? 1 : 0;
}
