#include "result_shot.h"

#include "platform/files.h"

namespace koravi::playrig {
namespace {

bool LoadImage(const char* name, bool keyBlack, platform::Plane* plane, std::string* missing) {
  std::string bytes;
  const std::string here = std::string("image\\") + name;
  const std::string built = std::string(KORAVI_GAME_IMAGE_DIR) + "/" + name;
  const bool read =
      platform::ReadGameFile(here, &bytes, false) || platform::ReadGameFile(built, &bytes, false);
  if (!read || !plane->LoadBitmap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
    if (missing->empty()) *missing = here;
    return false;
  }
  if (keyBlack) plane->SetColorKey(0);
  return true;
}

}  // namespace

bool LoadResultImages(ResultImages* images, std::string* missing) {
  missing->clear();
  bool ok = LoadImage("resultobj.bmp", true, &images->objects, missing);
  ok = LoadImage("resultbg.bmp", true, &images->back, missing) && ok;
  ok = LoadImage("result_moji2.bmp", false, &images->letters, missing) && ok;
  return ok;
}

}  // namespace koravi::playrig
