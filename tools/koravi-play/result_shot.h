// The result screen in koravi-play (--shot result:FILE.png): the three result images, read
// through the resource reader from image\ of the game folder, as the game reads them.
#pragma once
#include <string>

#include "platform/plane.h"

namespace koravi::playrig {

struct ResultImages {
  platform::Plane objects;  // image\resultobj.bmp, keyed black
  platform::Plane back;     // image\resultbg.bmp, keyed black
  platform::Plane letters;  // image\result_moji2.bmp, opaque
};

// False with `*missing` naming the first image that could not be read; the others still load.
bool LoadResultImages(ResultImages* images, std::string* missing);

}  // namespace koravi::playrig
