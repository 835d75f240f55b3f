// Fuzz target for skin files: the input is the whole skin file. It is loaded through the play
// screen as the game loads one (the resource reader, the line reader, the bitmaps it names),
// and frames are then drawn from it at ticks around the chips and at the ends of 32 bits, with
// flashes, held keys, the gauge and the history full, so that no number a skin can hold sends
// a sprite, an animation, a key, an octave or a wheel outside its table or a pixel outside a
// plane. A skin is outside input: players swap in skins they did not draw.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/headless/headless_platform.h"
#include "platform/image_io.h"
#include "play/play_screen.h"
#include "play/skin.h"
#include "resources/resource_file.h"
#include "script/compiled_song.h"
#include "settings/settings.h"

namespace {

using namespace koravi;

struct Rig {
  std::string folder;
  platform::HeadlessPlatform hp{"/dev/null"};
  Settings settings{};
  PlayRequest request;
  std::array<platform::Plane, kSkinPlaneCount> planes;
  platform::Plane font;
  std::unique_ptr<PlayState> state = std::make_unique<PlayState>();
  CompiledSong song;
  ChipStates chips;
  std::unique_ptr<PlayScreen> screen;
  int32_t loads = 0;

  Rig() {
    folder = "/tmp/koravi-fuzz-skin-" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder + "skin");
    std::filesystem::create_directories(folder + "image");
    ResourceFile::SetWorkingFolder(folder);
    // One sheet of coloured blocks that every bitmap record can name.
    platform::Plane sheet;
    sheet.Create(64, 48);
    for (int32_t i = 0; i < 12; ++i)
      sheet.FillRect({(i % 4) * 16, (i / 4) * 16, (i % 4) * 16 + 16, (i / 4) * 16 + 16},
                     platform::Rgb(20 * i, 255 - 20 * i, 128));
    if (!platform::SaveBitmap(sheet, folder + "image/sheet.bmp")) std::abort();
    font.Create(128, 16);
    SetDefaultSettings(&settings);
    settings.guide = settings.musicTitle = settings.translucent = true;
    settings.flash = FlashStyle::kChip;
    settings.longChip = LongChipStyle::kExtend;
    request.speedIndex = 4;
    ResetPlayState(state.get(), 120);
    for (int32_t i = 0; i < kHistoryLength; ++i) state->judgmentHistory[i] = i % 3 ? 8 : 2;
    state->gauge = kGaugeMax;
    for (int32_t slot = 0; slot < kLaneCount; slot += 7) {
      LaneState& lane = state->lanes[slot];
      lane.down = 1;
      lane.flashTimer = 90;
    }
    AddChip(0, kChipNormal, 12, 42);
    AddChip(48, kChipLong, 96, 43);
    AddChip(96, kChipIlong, 2147483000, 30);
    AddChip(120, kChipNormal, 12, 101);
    AddChip(144, kChipNormal, 12, 106);
    screen = std::make_unique<PlayScreen>(
        PlayScreenParts{hp.display, hp.text, nullptr, settings, request, planes, font});
    screen->BeginPlay("FUZZ");
    screen->SetWord("word");
  }

  ~Rig() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  void AddChip(int32_t tick, int32_t kind, int32_t gate, int32_t slot) {
    NoteSpec spec;
    spec.kind = kind;
    spec.slot = slot;
    spec.length = spec.gate = gate;
    song.AddChip(tick, spec);
    song.IndexEvents();  // the chip chain and numbers, as the compile gives them
    chips.SizeFor(song);
    chips.RewindFrom(0);  // every chip drawn
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  // The reader on its own, then through the play screen. Two names in turn: a name equal to
  // the one loaded last is not read again.
  SkinLayout layout;
  ResetSkinLayout(&layout);
  ReadSkinText(&layout, std::string_view(reinterpret_cast<const char*>(data), size));
  SkinTimesOf(layout);

  const std::string name = "fuzz" + std::to_string(rig.loads++ % 2) + ".txt";
  {
    std::ofstream out(rig.folder + "skin/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  rig.screen->LoadSkin(("skin\\" + name).c_str());
  for (int32_t tick : {-2147483647 - 1, -48, 0, 30, 100, 2147483647}) {
    int32_t drawingCursor = 0;
    rig.screen->DrawPlayScreen(rig.song, *rig.state, rig.chips, &drawingCursor, tick);
  }
  return 0;
}
