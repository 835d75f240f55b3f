// Preview compositions of screens from the drawn images (indexed by image slot).
#pragma once
#include <vector>

#include "platform/plane.h"

namespace koravi::artgen {

platform::Plane MockMainMenu(const std::vector<platform::Plane>& slots);
platform::Plane MockSongMenu(const std::vector<platform::Plane>& slots);
platform::Plane MockTextScreen(const std::vector<platform::Plane>& slots);
platform::Plane MockMusicSelect(const std::vector<platform::Plane>& slots);
platform::Plane MockResult(const std::vector<platform::Plane>& slots);
platform::Plane MockSmallFont(const std::vector<platform::Plane>& slots);

}  // namespace koravi::artgen
