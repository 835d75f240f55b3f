// The screens of the scene loop. Each runs the shared screen frame on the shared context
// until it is left; the scene loop takes the next scene from the main menu's and the music
// select's answers and goes a fixed way after the others.
#pragma once
#include <cstdint>
#include <optional>

#include "screens/game_context.h"

namespace koravi {

// The scenes of the scene loop, by their numbers. The main menu's items carry them as their
// values; numbers 2 and 10 have no screen, and neither has kResult: the result screen runs
// inside a play that the song menu starts, and no screen leads to it.
enum class Scene : int32_t {
  kExit = -1,
  kMainMenu = 0,
  kMusicSelect = 1,
  kSongMenu = 3,
  kResult = 4,
  kKeySet = 5,
  kOptions = 6,
  kKmSetUp = 7,
  kInputTest = 8,
  kPathSelect = 9,
  kMidiDevices = 11,
  kRanking = 12,
  kCalibrate = 13,
};
constexpr int32_t SceneNumber(Scene scene) { return static_cast<int32_t>(scene); }

// The main menu: the scene of the chosen item or shortcut, kExit to leave the game, and
// kMusicSelect when the window has closed (the loop then ends at once).
Scene RunMainMenu(GameContext& ctx);

// The music select returns the chosen song index, or nothing when it is left without one.
// It and the song menu look up the clear records through ctx.session.songRecords.
std::optional<int32_t> RunMusicSelect(GameContext& ctx);
// The ranking leads back to the main menu.
Scene RunRanking(GameContext& ctx);

// The screens below always lead to one fixed scene (the song menu to the music select, the
// others to the main menu); what they return is their own outcome, which the loop does not
// read.
int32_t RunSongMenu(GameContext& ctx, int32_t song);  // 0
int32_t RunKeySet(GameContext& ctx);
int32_t RunOptions(GameContext& ctx);
// The tap tests that set the input and display offsets (also reached from the options).
int32_t RunCalibration(GameContext& ctx);
int32_t RunKmControllerSetUp(GameContext& ctx);
int32_t RunInputTest(GameContext& ctx);
int32_t RunMidiInputDevice(GameContext& ctx);
int32_t RunMidiOutputDevice(GameContext& ctx);

}  // namespace koravi
