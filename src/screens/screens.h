// The screens of the scene loop. Each runs its own frame loop on the shared context and
// returns a value from which the loop takes the next scene.
#pragma once
#include <cstdint>

#include "screens/game_context.h"

namespace koravi {

// The scene numbers of the scene loop. The main menu's items carry them as their values;
// numbers 2 and 10 have no screen, and neither has 4: the result screen runs inside a play
// that the song menu starts, and no screen returns 4.
enum Scene : int32_t {
  kSceneExit = -1,
  kSceneMainMenu = 0,
  kSceneMusicSelect = 1,
  kSceneSongMenu = 3,
  kSceneResult = 4,
  kSceneKeySet = 5,
  kSceneOptions = 6,
  kSceneKmSetUp = 7,
  kSceneInputTest = 8,
  kScenePathSelect = 9,
  kSceneMidiDevices = 11,
  kSceneRanking = 12,
  kSceneNumberEnd = 13,  // one past the highest scene number
};

// The main menu: the value of the chosen item or shortcut, -1 to leave the game, and 1 when
// the window has closed (the loop then ends at once).
int32_t RunMainMenu(GameContext& ctx);

// The music select returns the chosen song index or -1; the song menu returns 0. Both look
// up the clear records through ctx.songRecords.
int32_t RunMusicSelect(GameContext& ctx);
int32_t RunSongMenu(GameContext& ctx, int32_t song);
int32_t RunKeySet(GameContext& ctx);
int32_t RunOptions(GameContext& ctx);
int32_t RunKmControllerSetUp(GameContext& ctx);
int32_t RunInputTest(GameContext& ctx);
int32_t RunMidiInputDevice(GameContext& ctx);
int32_t RunMidiOutputDevice(GameContext& ctx);
int32_t RunRanking(GameContext& ctx);

}  // namespace koravi
