// The stand-ins of the scenes still to be built. Each gives back what the scene loop expects
// from the real screen when the player leaves it: 0.
#include "screens/screens.h"
#include "screens/stand_in_screen.h"

namespace koravi {

int32_t RunResultScreen(GameContext& ctx) { return RunStandInScreen(ctx, "RESULT", 0); }

}  // namespace koravi
