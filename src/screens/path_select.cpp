/*
 * Builds the list of song folders, lets the player pick one where the caller has not, and scans
 * the pick into the session's song list. An entry's number is its identity throughout: the cursor,
 * the start value and the result all index the same list, whose entry 0 is a label for the working
 * folder and not a path. The list is read anew at each call of SelectPath, so a number means
 * whatever path.txt holds at that moment.
 */
#include "screens/path_select.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "songs/song_scan.h"
#include "platform/files.h"
#include "platform/text.h"
#include "screens/scan_progress_screen.h"
#include "screens/screen_frame.h"
#include "screens/screen_help.h"
#include "screens/screen_layouts.h"

namespace koravi {
namespace {

constexpr const PathSelectLayout& kLayout = kPathSelectLayout;

constexpr const char* kHeading = "CHANGE PATH: where the songs are";
constexpr const char* kBootFolderHelp =
    "[boot folder] is the folder the game runs in. More folders:";
constexpr const char* kPathFileHelp = "one per line in ";
constexpr const char* kKeysHelp = "Up/Down: choose   Return: list its songs   Escape: back";

// path.txt as the player finds it: the working folder's full path, with "/".
std::string PathFileShown() {
  // The error code form of current_path does not throw; on failure the bare file name is shown.
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return PathForDisplay(ec ? std::string("path.txt") : (here / "path.txt").string());
}

// The selection screen; the chosen entry or -1.
int32_t AskForPath(GameContext& ctx, const std::vector<std::string>& list) {
  // The list holds at least the boot folder, so last is never below 0 and the clamp below has a
  // valid range.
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
    // Stops at both ends: with 25 entries, Page Down from 20 gives 30 and lands on 24.
    cursor = std::clamp(cursor, 0, last);
    if (in.decide) return cursor;
    if (in.cancel) return -1;
    frame.DrawBackground(kImageMenuBack);
    DrawPathSelect(ctx, frame.Back(), list, cursor);
    frame.Show();
  }
}

}  // namespace

void DrawPathSelect(GameContext& ctx, platform::Plane& back, const std::vector<std::string>& list,
                    int32_t cursor) {
  platform::TextRenderer& text = ctx.services.platform.text();
  platform::TextStyle style = kLayout.line;
  auto shown = [&](size_t n) {
    return FitText(text, PathForDisplay(list[n]), style, kLayout.pathWidth, KeepEnd::kEnd);
  };
  for (size_t n = 0; n < list.size(); ++n) {
    text.Draw(back, 0, kLayout.lineHeight * static_cast<int32_t>(n), shown(n), style);
  }
  style.opaque = true;
  style.background = kLayout.cursorBackground;
  // Draws the cursor's entry a second time, now with an opaque background, over the plain one from
  // the loop.
  text.Draw(back, 0, kLayout.lineHeight * cursor, shown(static_cast<size_t>(cursor)), style);
  // The words need the foot; a list of 23 folders or more fills it, and they are left out.
  if (kLayout.lineHeight * static_cast<int32_t>(list.size()) > kHelpLayout.footHeadingY) return;
  // The path gets the width left after the words before it, and loses its beginning if too long,
  // so the file name stays readable.
  const std::string pathFile =
      kPathFileHelp +
      FitText(text, PathFileShown(), HelpTextStyle(),
              kHelpLayout.lineWidth - text.Measure(kPathFileHelp, HelpTextStyle()).width,
              KeepEnd::kEnd);
  DrawHelpBlock(text, back, kHeading, {kBootFolderHelp, pathFile, kKeysHelp});
}

std::vector<std::string> ReadPathList(const std::string& pathFile) {
  std::vector<std::string> list = {"[boot folder]"};
  FILE* f = platform::OpenGameFile(pathFile, "r");
  if (!f) return list;
  char line[kPathEntryChars + 1];
  // The count is tested before the read, so a full list takes nothing more from the file. A line
  // of 130 characters gives entries of 126 and 4.
  while (static_cast<int32_t>(list.size()) < kPathListSize &&
         std::fgets(line, sizeof(line), f) != nullptr) {
    size_t length = std::strlen(line);
    // The last line may end without a line feed and is then kept whole.
    if (length > 0 && line[length - 1] == '\n') --length;
    list.emplace_back(line, length);
  }
  std::fclose(f);
  return list;
}

int32_t SelectPath(GameContext& ctx, int32_t start) {
  const std::vector<std::string> list = ReadPathList();
  int32_t chosen = start;
  // A number the list does not reach, such as 4 with four entries, brings up the choice instead of
  // indexing past the end.
  if (start == -1 || start >= static_cast<int32_t>(list.size()) || start < -1) {
    chosen = AskForPath(ctx, list);
    if (chosen == -1) return -1;
  }
  ScanProgressScreen progress(ctx);
  // Entry 0 needs its own scan, since its text names no folder.
  ctx.session.songCount = chosen == 0
                              ? ScanBootFolder(ctx.session.songs, &progress)
                              : ScanListedFolder(ctx.session.songs, list[chosen], &progress);
  return chosen;
}

}  // namespace koravi
