// Choosing the song folder: "[boot folder]" (the working folder) or one of the folders that
// path.txt lists, one per line. The game never writes path.txt; the screen says where it is.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plane.h"
#include "screens/game_context.h"

namespace koravi {

constexpr int32_t kPathListSize = 30;     // "[boot folder]" and up to 29 lines of path.txt
constexpr int32_t kPathEntryChars = 126;  // a longer line continues as the next entry

// Entry 0 is "[boot folder]"; then the lines of `pathFile` in order, each without its line
// feed, read 126 characters at a time, until the file ends or 30 entries exist.
std::vector<std::string> ReadPathList(const std::string& pathFile = "path.txt");

// start -1 shows the choice (cursor on entry 0); an entry number below the list's length is
// taken without asking. The chosen folder is scanned and its count becomes the song count.
// Returns the entry number, or -1 when the player cancelled or the window closed (the song
// list then stays as it was).
int32_t SelectPath(GameContext& ctx, int32_t start);

// One frame of the choice: the entries at (0, 16 n) with "/" between folders (a long one
// loses its beginning to "..."), the cursor's on dark red, and at the foot a heading and how
// to add folders: path.txt, one per line, named with its full path in the working folder.
void DrawPathSelect(GameContext& ctx, platform::Plane& back, const std::vector<std::string>& list,
                    int32_t cursor);

}  // namespace koravi
