// Frames of the music select and the text viewer with the IPA fonts, against a 60 Hz frame
// (16.7 ms): a frame that only blits the plates and draws the status line, and a frame after a
// cursor move, which renders the list, the panel, the title and the comment anew; the text
// viewer with its page kept and with the page rendered anew after a scroll.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "input/keyboard_input.h"
#include "input/km_controller.h"
#include "input/midi_keyboard_input.h"
#include "platform/headless/headless_platform.h"
#include "platform/input_devices.h"
#include "platform/sdl/sdl_platform.h"
#include "screens/game_context.h"
#include "screens/music_select.h"
#include "screens/text_viewer.h"
#include "settings/settings.h"
#include "songs/song_table.h"

namespace koravi {
namespace {

struct Rig {
  Rig() : log("bench_select_ErrorLog.txt"), text(log), ctx(hp.View()) {
    hp.view.Use(text);
    ctx.services.keyboard = std::make_unique<KeyboardInput>(hp.keyboard);
    ctx.services.midiKeyboard = std::make_unique<MidiKeyboardInput>(platform::NoMidiInputPorts());
    ctx.services.km1 = std::make_unique<KmController>(platform::NoJoysticks());
    ctx.services.km2 = std::make_unique<KmController>(platform::NoJoysticks());
    SetDefaultSettings(&ctx.session.settings);
    ctx.assets.images[kImageSelectBack].Create(640, 480);
    ctx.assets.images[kImageSelectObject].Create(416, 336);
    // A full list of songs with long comments, so the animation runs.
    for (int32_t i = 0; i < 200; ++i) {
      auto song = std::make_unique<SongEntry>();
      song->title = "Song number " + std::to_string(i) + " of the bench list";
      song->genre = "Classical";
      song->artist = "Composer " + std::to_string(i);
      song->comment = "A comment long enough to scroll along its line, number " + std::to_string(i);
      song->folder = "/home/player/koravi/songs/song" + std::to_string(i) + "/";
      song->fileName = "song" + std::to_string(i) + ".pms";
      song->playlevel = i % 9;
      ctx.session.songs.entries[i] = std::move(song);
    }
    ctx.session.songCount = 200;
    ctx.session.playRequest.speedIndex = 2;
    ctx.session.playRequest.hidden = 1;
  }
  platform::HeadlessPlatform hp;
  platform::ErrorLog log;
  platform::SdlTextRenderer text;
  GameContext ctx;
};

void BM_MusicSelectFrame(benchmark::State& state) {
  const bool move = state.range(0) != 0;
  Rig rig;
  MusicSelect select(rig.ctx, *rig.ctx.session.songRecords);
  select.Enter();
  MenuInput down;
  down.down = true;
  const MenuInput none;
  for (auto _ : state) {
    select.Act(move ? down : none);
    select.Draw();
  }
  state.SetLabel(move ? "cursor moved: plates rendered" : "plates kept");
}
BENCHMARK(BM_MusicSelectFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TextViewerFrame(benchmark::State& state) {
  const bool scroll = state.range(0) != 0;
  Rig rig;
  std::string text;
  for (int32_t i = 0; i < 200; ++i)
    text +=
        "Line " + std::to_string(i) + " of a song document, as wide as the viewer shows it.\r\n";
  TextViewer viewer(rig.ctx, text, "songs\\bench\\bench.txt");
  MenuInput down, up;
  down.down = true;
  up.up = true;
  bool goingDown = true;
  for (auto _ : state) {
    if (scroll) {
      viewer.Act(goingDown ? down : up);
      goingDown = !goingDown;
    }
    viewer.Draw();
  }
  state.SetLabel(scroll ? "page rendered" : "page kept");
}
BENCHMARK(BM_TextViewerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace koravi
