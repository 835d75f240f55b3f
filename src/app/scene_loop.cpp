// The scene loop and its table: which screen each scene number runs and where its return
// value leads. Scenes 2, 4 and 10 have no screen; no screen returns them, and should one ever
// appear the loop goes back to the main menu rather than spinning on nothing.
#include <iterator>

#include "app/game_app.h"
#include "platform/input_devices.h"
#include "screens/screens.h"

namespace koravi {
namespace {

enum class Next {
  kReturned,     // the screen's value is the next scene
  kMainMenu,     // always back to the main menu
  kMusicSelect,  // -1 back to the main menu, else the chosen song's menu
  kSongMenu,     // always back to the music select
};

// What a screen may need besides the context.
struct SceneArgs {
  int32_t chosenSong;
  const AppHooks& hooks;
};

int32_t PathSelectScene(GameContext& ctx, const SceneArgs& a) {
  return a.hooks.selectPath(ctx, -1);
}

int32_t MidiDeviceScene(GameContext& ctx, const SceneArgs&) {
  // Shift held at this moment picks the input side.
  const bool shift = ctx.keyboard->IsPress(platform::dik::kLShift) ||
                     ctx.keyboard->IsPress(platform::dik::kRShift);
  return shift ? RunMidiInputDevice(ctx) : RunMidiOutputDevice(ctx);
}

template <int32_t (*Screen)(GameContext&)>
int32_t Plain(GameContext& ctx, const SceneArgs&) {
  return Screen(ctx);
}

int32_t SongMenuScene(GameContext& ctx, const SceneArgs& a) {
  return RunSongMenu(ctx, a.chosenSong);
}

struct SceneInfo {
  int32_t (*run)(GameContext&, const SceneArgs&);  // null: no screen behind this number
  Next next;
};
// Indexed by scene number 0..12.
constexpr SceneInfo kScenes[] = {
    {Plain<RunMainMenu>, Next::kReturned},           // 0 main menu
    {Plain<RunMusicSelect>, Next::kMusicSelect},     // 1 music select
    {nullptr, Next::kMainMenu},                      // 2
    {SongMenuScene, Next::kSongMenu},                // 3 song menu
    {nullptr, Next::kMainMenu},                      // 4 (the result screen runs in a play)
    {Plain<RunKeySet>, Next::kMainMenu},             // 5 key set
    {Plain<RunOptions>, Next::kMainMenu},            // 6 options
    {Plain<RunKmControllerSetUp>, Next::kMainMenu},  // 7 KM Controller set-up
    {Plain<RunInputTest>, Next::kMainMenu},          // 8 input test
    {PathSelectScene, Next::kMainMenu},              // 9 path selection
    {nullptr, Next::kMainMenu},                      // 10
    {MidiDeviceScene, Next::kMainMenu},              // 11 MIDI devices
    {Plain<RunRanking>, Next::kMainMenu},            // 12 ranking
};
constexpr int32_t kSceneCount = static_cast<int32_t>(std::size(kScenes));
static_assert(kSceneCount == kSceneNumberEnd, "one row for every scene number from 0 to 12");

}  // namespace

Scene GameApp::RunScene(int32_t scene) {
  if (scene < 0 || scene >= kSceneCount || !kScenes[scene].run) return kSceneMainMenu;
  const int32_t value = kScenes[scene].run(ctx_, SceneArgs{chosenSong_, hooks_});
  switch (kScenes[scene].next) {
    case Next::kReturned: return static_cast<Scene>(value);
    case Next::kMainMenu: return kSceneMainMenu;
    case Next::kMusicSelect:
      if (value == -1) return kSceneMainMenu;
      chosenSong_ = value;
      return kSceneSongMenu;
    case Next::kSongMenu: return kSceneMusicSelect;
  }
  return kSceneMainMenu;
}

void GameApp::MarkKeysHeld() {
  InputDevices inputs = ctx_.Inputs();
  MarkAllHeldForScene(inputs, ctx_.settings);
}

void GameApp::SceneLoop() {
  Scene scene = kSceneMainMenu;
  for (;;) {
    // A key still held from the last screen must not count as a fresh press on the next.
    MarkKeysHeld();
    if (scene == kSceneExit) break;
    scene = RunScene(scene);
    if (!ctx_.platform.app().PumpMessages()) break;
  }
}

}  // namespace koravi
