// One drawn frame of the option and device screens with the IPA fonts: what the per-frame
// text costs against a 60 Hz frame (16.7 ms). The options screen and the MIDI input check
// draw all their texts every frame; the key-set screen keeps its table in an image and
// redraws it only on a change, so its two cases are the frame with and without that redraw.
#include <benchmark/benchmark.h>

#include <memory>

#include "input/keyboard_input.h"
#include "input/km_controller.h"
#include "input/midi_keyboard_input.h"
#include "platform/headless/headless_platform.h"
#include "platform/input_devices.h"
#include "platform/sdl/sdl_platform.h"
#include "screens/game_context.h"
#include "screens/input_check_screens.h"
#include "screens/key_set_screen.h"
#include "screens/options_screen.h"
#include "settings/settings.h"

namespace koravi {
namespace {

struct Rig {
  Rig() : log("bench_screens_ErrorLog.txt"), text(log), ctx(hp.View()) {
    hp.view.Use(text);
    ctx.services.keyboard = std::make_unique<KeyboardInput>(hp.keyboard);
    ctx.services.midiKeyboard = std::make_unique<MidiKeyboardInput>(platform::NoMidiInputPorts());
    ctx.services.midiKeyboard->OpenAll();
    ctx.services.km1 = std::make_unique<KmController>(platform::NoJoysticks());
    ctx.services.km2 = std::make_unique<KmController>(platform::NoJoysticks());
    SetDefaultSettings(&ctx.session.settings);
    ctx.assets.images[kImageMenuBack].Create(640, 480);
  }
  platform::HeadlessPlatform hp;
  platform::ErrorLog log;
  platform::SdlTextRenderer text;
  GameContext ctx;
};

void BM_OptionsFrame(benchmark::State& state) {
  Rig rig;
  OptionsScreen screen(rig.ctx);
  screen.Enter();
  MenuInput down;
  down.down = true;
  for (int i = 0; i < 3; ++i) screen.Act(down);  // Input, the page with the most rows
  for (auto _ : state) screen.Draw();
}
BENCHMARK(BM_OptionsFrame)->Unit(benchmark::kMicrosecond);

void BM_KeySetFrame(benchmark::State& state) {
  const bool redraw = state.range(0) != 0;
  Rig rig;
  KeySetScreen screen(rig.ctx);
  screen.Enter();
  for (auto _ : state) {
    if (redraw) screen.Enter();  // marks the table for redrawing
    screen.Draw();
  }
  state.SetLabel(redraw ? "table redrawn" : "table kept");
}
BENCHMARK(BM_KeySetFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MidiInputCheckFrame(benchmark::State& state) {
  Rig rig;
  MidiInputCheckScreen screen(rig.ctx);
  for (auto _ : state) screen.Draw();
}
BENCHMARK(BM_MidiInputCheckFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace koravi
