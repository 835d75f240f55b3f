// A labelled stand-in for a screen whose module is not built yet: it shows the screen's name
// and a note saying so on the menu background, and leaves on Decide or Cancel (or when the
// window closes) with the given value. It is not the screen; it only keeps the scene loop
// whole until the real one replaces it.
#pragma once
#include <cstdint>
#include <string_view>

#include "screens/game_context.h"

namespace koravi {

int32_t RunStandInScreen(GameContext& ctx, std::string_view name, int32_t leaveValue);

}  // namespace koravi
