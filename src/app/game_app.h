// GameApp: the start-up, the scene loop and the shutdown of the game, on whatever platform
// it is handed (SDL for the game, headless for tests).
//
// Start-up creates the long-lived objects in a fixed order (display, image slots, skin image
// slots, work surfaces A and B, the sound device with its 256 slots, the MIDI output port,
// the MIDI keyboard, the PC keyboard, KM Controllers 1 and 2), loads option.dat, sets the
// display and sound formats, loads the nine fixed images and builds the first song list.
// Shutdown always saves option.dat, saves the records only when Score Save is On, and then
// destroys the objects in the order the save and the devices need (controllers first, the
// display last).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "screens/game_context.h"
#include "screens/screens.h"
#include "platform/platform.h"

namespace koravi {

// Work that belongs to other modules. The record hooks default to clear.dat and ranking.dat
// in the working folder (a damaged file or a failed save is one ErrorLog line); the
// song-list hooks default to the folder scan and the path selection. Tests put their own in.
struct AppHooks {
  std::function<void(GameContext&)> loadClearRecords;  // clear.dat
  std::function<void(GameContext&)> loadPlayHistory;   // ranking.dat
  std::function<void(GameContext&)> saveClearRecords;
  std::function<void(GameContext&)> savePlayHistory;
  // The first song list: a scan of the working folder, or the path choice (start -1 asks
  // the player; otherwise the entry number to take). Both return the new song count.
  std::function<int32_t(GameContext&)> scanBootFolder;
  std::function<int32_t(GameContext&, int32_t start)> selectPath;
};

class GameApp {
 public:
  explicit GameApp(platform::Platform& platform, AppHooks hooks = {});
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  // Start-up, scene loop, shutdown. Returns 0, or kExitOutOfMemory when a scene ran out of
  // memory: the scene loop then ends (logged, and the shutdown saves as always).
  int32_t Run();
  static constexpr int32_t kExitOutOfMemory = 3;
  bool RanOutOfMemory() const { return outOfMemory_; }

  // The three phases, public so that tests can stop between them.
  void StartUp();
  void SceneLoop();
  void Shutdown();
  // The saves of the shutdown alone (option.dat always, the records with Score Save On):
  // for an end where nothing else can run any more, such as the display going away. Before
  // the start-up has read the files it saves nothing, so it cannot put defaults over them.
  void SaveAtExit();

  // One scene: runs its screen and returns the next scene (Scene::kExit ends the loop). A
  // scene without a screen, or a number that names none, goes back to the main menu.
  Scene RunScene(Scene scene);

  GameContext& Context() { return ctx_; }
  int32_t ChosenSong() const { return chosenSong_; }

 private:
  void CreateObjects();
  void DestroyObjects();
  void CheckFolderTakesSaves();
  void LoadImages();
  void SetFormats();
  void BuildFirstSongList();
  void SaveFiles();
  void MarkKeysHeld();
  const SongEntry* ChosenEntry() const;  // the song whose menu runs, or null

  GameContext ctx_;
  AppHooks hooks_;
  int32_t chosenSong_ = 0;
  bool started_ = false;
  bool filesRead_ = false;  // option.dat and the records are in the context
  bool outOfMemory_ = false;
};

}  // namespace koravi

namespace koravi {

constexpr const char* kWindowTitle = "KORAVI STAGE";

// The main procedure: titles the window, builds GameApp on the given platform, runs it and
// destroys it. Returns 0.
int32_t RunGameMain(platform::Platform& platform, AppHooks hooks = {});

}  // namespace koravi
