// The calibration screen's pages on their own, for pictures of them: the back buffer gets the
// menu background and the choice of tests, or what the screen shows once a test of `run` is
// over (`applied`: the player has taken its offset). The screen itself is RunCalibration
// (screens.h).
#pragma once

#include "screens/calibration.h"
#include "screens/game_context.h"

namespace koravi {

void DrawCalibrationMenu(GameContext& ctx);
void DrawCalibrationVerdict(GameContext& ctx, const CalibrationRun& run, bool applied);

}  // namespace koravi
