// koravi-artgen OUT_DIR [PREVIEW_DIR] [--skins SKIN_DIR]: draws the nine fixed images into
// OUT_DIR as 24-bit Windows bitmaps and, when asked, PNG copies for looking at; with --skins
// also the two default skins (their texts and bitmaps) into SKIN_DIR, previewed as play frames.
// koravi-artgen --icons DIR NAME: only the program's icon, as DIR/hicolor/NxN/apps/NAME.png.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "art_skin.h"
#include "artwork.h"
#include "icon.h"
#include "mock.h"
#include "platform/image_io.h"

namespace {

// Runs the generator from the command line. Icon mode writes its files and leaves early; the
// normal mode loads the fonts, draws each artwork into a slot, sets the colour keys, and then
// builds skins and mock screens from those planes in memory. A file that cannot be saved is
// reported and counted while the run goes on, and the counts decide the exit status at the end.
// Keying has to come before the skins and mocks, and the fonts stay loaded until the last of them
// is drawn.
int SavePreview(const koravi::platform::Plane& plane, const std::filesystem::path& path) {
  if (koravi::platform::SavePng(plane, path.string())) return 0;
  std::fprintf(stderr, "koravi-artgen: cannot write %s\n", path.c_str());
  return 1;
}

// Binary mode writes line ends exactly as they stand in the text. A failed open needs no check of
// its own, since the stream stays in its failed state through the write. Flushing before the test
// brings out errors that buffering would hide.
bool WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

// The skins into `dir`; with a preview folder, their bitmaps as PNG and two play frames each.
int WriteSkins(const std::filesystem::path& dir, const char* preview,
               const koravi::platform::Plane& font) {
  namespace artgen = koravi::artgen;
  std::filesystem::create_directories(dir);
  int failures = 0;
  for (const artgen::DefaultSkin& skin : artgen::BuildDefaultSkins()) {
    if (!WriteText(dir / skin.file, skin.text)) {
      std::fprintf(stderr, "koravi-artgen: cannot write %s\n", (dir / skin.file).c_str());
      ++failures;
    }
    // Indexed by slot number, so each bitmap's slot must be below kSkinBitmaps; a slot without a
    // bitmap keeps its default plane.
    std::vector<koravi::platform::Plane> planes(koravi::artgen::kSkinBitmaps);
    for (const artgen::SkinBitmapFile& b : skin.bitmaps) {
      if (!koravi::platform::SaveBitmap(b.plane, (dir / b.file).string())) {
        std::fprintf(stderr, "koravi-artgen: cannot write %s\n", (dir / b.file).c_str());
        ++failures;
      }
      // Filled even when saving failed, because the mock frames use these planes and not the
      // files.
      planes[b.slot] = b.plane;
      // Black must be the key here, or the mock frames would show each piece with its black
      // surround.
      planes[b.slot].SetColorKey(0);
      if (preview) {
        std::filesystem::path png = std::filesystem::path(preview) / b.file;
        // replace_extension changes png itself and returns it, so the preview keeps the bitmap's
        // name with .png as its ending.
        failures += SavePreview(b.plane, png.replace_extension(".png"));
      }
    }
    if (!preview) continue;
    // The frames are drawn from the text as written, so they show what the game reads.
    artgen::SkinData read;
    artgen::ReadSkinText(skin.text, &read);
    // The scene is chosen by this exact file name, so renaming the skin file means changing it
    // here too.
    const bool wide = skin.file == "defwide.txt";
    // For defwide.txt the stem is defwide, which gives mock_play_defwide_opening.png and
    // mock_play_defwide_middle.png.
    const std::string stem = std::filesystem::path(skin.file).stem().string();
    const std::filesystem::path out = preview;
    failures +=
        SavePreview(artgen::MockPlayFrame(read, planes, font, artgen::MockSceneOpening(wide)),
                    out / ("mock_play_" + stem + "_opening.png"));
    failures +=
        SavePreview(artgen::MockPlayFrame(read, planes, font, artgen::MockSceneMiddle(wide)),
                    out / ("mock_play_" + stem + "_middle.png"));
  }
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  // Handled before the general parsing, and before InitFonts. The failure count is reduced to 0 or
  // 1 because an exit status cannot carry every int.
  if (argc == 4 && std::strcmp(argv[1], "--icons") == 0)
    return koravi::artgen::WriteIcons(argv[2], argv[3]) ? 1 : 0;
  const char* skinDir = nullptr;
  std::vector<const char*> args;
  // The skin option may stand before, between or after the folders. Its value is consumed with ++i
  // so that it is not counted as a folder, and if the option is repeated the last value wins.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--skins") == 0 && i + 1 < argc)
      skinDir = argv[++i];
    else
      args.push_back(argv[i]);
  }
  if (args.empty() || args.size() > 2) {
    std::fprintf(stderr, "usage: koravi-artgen OUT_DIR [PREVIEW_DIR] [--skins SKIN_DIR]\n");
    return 2;
  }
  // A null preview switches off all PNG output, including the mock screens and play frames.
  const char* preview = args.size() == 2 ? args[1] : nullptr;
  std::string error;
  // Must succeed before the first draw call, since text masks come from these fonts.
  if (!koravi::artgen::InitFonts(&error)) {
    std::fprintf(stderr, "koravi-artgen: %s\n", error.c_str());
    return 1;
  }
  const std::filesystem::path out = args[0];
  std::filesystem::create_directories(out);
  if (preview) std::filesystem::create_directories(preview);
  int failures = 0;
  std::vector<koravi::platform::Plane> slots;
  for (const auto& art : koravi::artgen::AllArtwork()) {
    slots.push_back(art.draw());
    // This reference holds only until the next push_back, which may move the planes, so it is not
    // used beyond this round.
    koravi::platform::Plane& plane = slots.back();
    if (!koravi::platform::SaveBitmap(plane, (out / art.file).string())) {
      std::fprintf(stderr, "koravi-artgen: cannot write %s\n", (out / art.file).c_str());
      ++failures;
    }
    if (preview) {
      std::filesystem::path png = std::filesystem::path(preview) / art.file;
      png.replace_extension(".png");
      if (!koravi::platform::SavePng(plane, png.string())) {
        std::fprintf(stderr, "koravi-artgen: cannot write %s\n", png.c_str());
        ++failures;
      }
    }
  }
  // Slots 0-7 are keyed on black, as the game sets them.
  for (size_t i = 0; i + 1 < slots.size(); ++i) slots[i].SetColorKey(0);
  // The skin frames take slot 2 as their font, so the order of AllArtwork matters here. The key
  // set just above lets its glyphs be drawn without their black background.
  if (skinDir) failures += WriteSkins(skinDir, preview, slots[2]);
  if (preview) {
    const std::filesystem::path dir = preview;
    // Each mock gets the whole slot vector and picks its own planes; a new one needs only a row in
    // this table.
    const struct {
      koravi::platform::Plane (*mock)(const std::vector<koravi::platform::Plane>&);
      const char* file;
    } mocks[] = {{koravi::artgen::MockMainMenu, "mock_main_menu.png"},
                 {koravi::artgen::MockSongMenu, "mock_song_menu.png"},
                 {koravi::artgen::MockTextScreen, "mock_text_screen.png"},
                 {koravi::artgen::MockMusicSelect, "mock_music_select.png"},
                 {koravi::artgen::MockResult, "mock_result.png"},
                 {koravi::artgen::MockSmallFont, "mock_small_font.png"}};
    for (const auto& m : mocks) failures += SavePreview(m.mock(slots), dir / m.file);
  }
  koravi::artgen::ShutdownFonts();
  return failures ? 1 : 0;
}
