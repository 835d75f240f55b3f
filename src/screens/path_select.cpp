#include "screens/path_select.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "songs/song_scan.h"
#include "platform/files.h"
#include "platform/text.h"
#include "screens/scan_progress_screen.h"
#include "screens/screen_frame.h"

namespace koravi {
namespace {

constexpr uint32_t kCursorBackground = 0x7F;  // Windows colour value: red 127

void DrawPathList(GameContext& ctx, platform::Plane& back, const std::vector<std::string>& list,
                  int32_t cursor) {
  platform::TextStyle style;  // the text drawer's default: 16 px, white, no shadow
  for (size_t n = 0; n < list.size(); ++n) {
    ctx.services.platform.text().Draw(back, 0, 16 * static_cast<int32_t>(n), list[n], style);
  }
  style.opaque = true;
  style.background = kCursorBackground;
  ctx.services.platform.text().Draw(back, 0, 16 * cursor, list[cursor], style);
}

// The selection screen; the chosen entry or -1.
int32_t AskForPath(GameContext& ctx, const std::vector<std::string>& list) {
  const int32_t last = static_cast<int32_t>(list.size()) - 1;
  int32_t cursor = 0;
  ScreenFrame frame(ctx);
  for (;;) {
    MenuInput in;
    if (!frame.Begin(&in)) return -1;
    if (in.up) cursor -= 1;
    if (in.down) cursor += 1;
    if (in.pageUp) cursor -= 10;
    if (in.pageDown) cursor += 10;
    cursor = std::clamp(cursor, 0, last);
    if (in.decide) return cursor;
    if (in.cancel) return -1;
    frame.DrawBackground(kImageMenuBack);
    DrawPathList(ctx, frame.Back(), list, cursor);
    frame.End();
  }
}

}  // namespace

std::vector<std::string> ReadPathList(const std::string& pathFile) {
  std::vector<std::string> list = {"[boot folder]"};
  FILE* f = platform::OpenGameFile(pathFile, "r");
  if (!f) return list;
  char line[kPathEntryChars + 1];
  while (static_cast<int32_t>(list.size()) < kPathListSize &&
         std::fgets(line, sizeof(line), f) != nullptr) {
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') --length;
    list.emplace_back(line, length);
  }
  std::fclose(f);
  return list;
}

int32_t SelectPath(GameContext& ctx, int32_t start) {
  const std::vector<std::string> list = ReadPathList();
  int32_t chosen = start;
  if (start == -1 || start >= static_cast<int32_t>(list.size()) || start < -1) {
    chosen = AskForPath(ctx, list);
    if (chosen == -1) return -1;
  }
  ScanProgressScreen progress(ctx);
  ctx.session.songCount = chosen == 0
                              ? ScanBootFolder(ctx.session.songs, &progress)
                              : ScanListedFolder(ctx.session.songs, list[chosen], &progress);
  return chosen;
}

}  // namespace koravi
