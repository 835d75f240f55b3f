// The scene loop: which screen each scene runs and where its answer leads. A scene without a
// screen (the numbers 2 and 10, or kResult, which belongs to a play) goes back to the main
// menu rather than spinning on nothing.
#include <new>
#include <string>

#include "app/game_app.h"
#include "platform/input_devices.h"
#include "screens/screens.h"

namespace koravi {
namespace {

Scene MidiDeviceScene(GameContext& ctx) {
  // Shift held at this moment picks the input side.
  const bool shift = ctx.services.keyboard->IsPress(platform::dik::kLShift) ||
                     ctx.services.keyboard->IsPress(platform::dik::kRShift);
  if (shift)
    RunMidiInputDevice(ctx);
  else
    RunMidiOutputDevice(ctx);
  return Scene::kMainMenu;
}

// Runs a screen whose answer leads nowhere but back to the main menu.
Scene ThenMainMenu(int32_t (*screen)(GameContext&), GameContext& ctx) {
  screen(ctx);
  return Scene::kMainMenu;
}

}  // namespace

Scene GameApp::RunScene(Scene scene) {
  switch (scene) {
    case Scene::kMainMenu: return RunMainMenu(ctx_);
    case Scene::kMusicSelect: {
      const std::optional<int32_t> chosen = RunMusicSelect(ctx_);
      if (!chosen) return Scene::kMainMenu;
      chosenSong_ = *chosen;
      return Scene::kSongMenu;
    }
    case Scene::kSongMenu: RunSongMenu(ctx_, chosenSong_); return Scene::kMusicSelect;
    case Scene::kKeySet: return ThenMainMenu(RunKeySet, ctx_);
    case Scene::kOptions: return ThenMainMenu(RunOptions, ctx_);
    case Scene::kCalibrate: return ThenMainMenu(RunCalibration, ctx_);
    case Scene::kKmSetUp: return ThenMainMenu(RunKmControllerSetUp, ctx_);
    case Scene::kInputTest: return ThenMainMenu(RunInputTest, ctx_);
    case Scene::kPathSelect: hooks_.selectPath(ctx_, -1); return Scene::kMainMenu;
    case Scene::kMidiDevices: return MidiDeviceScene(ctx_);
    case Scene::kRanking: return RunRanking(ctx_);
    case Scene::kResult:  // the result screen runs inside a play
    case Scene::kExit: break;
  }
  return Scene::kMainMenu;
}

void GameApp::MarkKeysHeld() {
  InputDevices inputs = ctx_.services.Inputs();
  MarkAllHeldForScene(inputs, ctx_.session.settings);
}

void GameApp::SceneLoop() {
  Scene scene = Scene::kMainMenu;
  for (;;) {
    // A key still held from the last screen must not count as a fresh press on the next.
    MarkKeysHeld();
    if (scene == Scene::kExit) break;
    try {
      scene = RunScene(scene);
    } catch (const std::bad_alloc&) {
      // Whatever a song, a picture or a list asked for, the game ends as a game does: the
      // shutdown that follows saves the settings and the records.
      outOfMemory_ = true;
      ctx_.services.platform.errorLog().Write(
          "out of memory in scene " + std::to_string(static_cast<int32_t>(scene)) +
          "; the game ends after saving the settings and records");
      break;
    }
    if (!ctx_.services.platform.app().PumpMessages()) break;
  }
}

}  // namespace koravi
