// The calibration screen's verdict page on its own, for pictures of it: the back buffer gets
// the menu background and what the screen shows once a test of `run` is over (`applied`: the
// player has taken its offset). The screen itself is RunCalibration (screens.h).
#pragma once

#include "screens/calibration.h"
#include "screens/game_context.h"

namespace koravi {

void DrawCalibrationVerdict(GameContext& ctx, const CalibrationRun& run, bool applied);

}  // namespace koravi
