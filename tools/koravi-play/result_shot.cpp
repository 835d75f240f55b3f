/*
 * Loads the result screen's three bitmaps one by one, keying black where asked, and carries on
 * after a failure so that the caller gets whatever could be read.
 */
#include "result_shot.h"

#include "resources/resource_file.h"

namespace koravi::playrig {
namespace {

bool LoadImage(const char* path, bool keyBlack, platform::Plane* plane, std::string* missing) {
  ResourceFile file;
  if (file.Read(path, platform::FileKind::kImage) != ResourceFile::kOk ||
      !plane->LoadBitmap(file.GetMemory(), file.GetSize())) {
    if (missing->empty()) *missing = path;
    return false;
  }
  if (keyBlack) plane->SetColorKey(0);
  return true;
}

}  // namespace

bool LoadResultImages(ResultImages* images, std::string* missing) {
  missing->clear();
  bool ok = LoadImage("image\\resultobj.bmp", true, &images->objects, missing);
  // Loading stands left of the && so that an earlier failure cannot skip it.
  ok = LoadImage("image\\resultbg.bmp", true, &images->back, missing) && ok;
  ok = LoadImage("image\\result_moji2.bmp", false, &images->letters, missing) && ok;
  return ok;
}

}  // namespace koravi::playrig
