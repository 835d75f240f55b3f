// Preview compositions of screens from the drawn images (indexed by image slot).
#pragma once
#include <vector>

#include "platform/plane.h"

namespace koravi::artgen {

platform::Plane MockMusicSelect(const std::vector<platform::Plane>& slots);
platform::Plane MockResult(const std::vector<platform::Plane>& slots);
platform::Plane MockSmallFont(const std::vector<platform::Plane>& slots);

}  // namespace koravi::artgen
