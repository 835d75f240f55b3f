// The ranking screen: the titles played most in the last fifteen days, counted from the play
// history when the screen opens, most played first (ties: the most recently played first).
// Only the order is shown, as "%2d %s" lines on the menu background; Decide or Cancel (or a
// closed window) goes back to the main menu.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"
#include "records/play_history.h"
#include "screens/screen_frame.h"
#include "screens/screens.h"

namespace koravi {
namespace {

constexpr size_t kRankedTitles = 20;
constexpr int32_t kLinesLeft = 32;
constexpr int32_t kLinesTop = 48;
constexpr int32_t kLineHeight = 16;

platform::TextStyle LineStyle() {
  platform::TextStyle style;
  style.height = 16;
  style.weight = 300;
  style.color = 0xFFFFFF;
  return style;
}

// "%2d %s": the rank right-aligned in two columns, then the title as its bytes are.
std::vector<std::string> RankedLines(const PlayHistory& history) {
  const RankingList ranking = BuildRanking(history);
  std::vector<std::string> lines;
  for (size_t i = 0; i < std::min(ranking.size(), kRankedTitles); ++i) {
    char rank[8];
    std::snprintf(rank, sizeof(rank), "%2d ", static_cast<int>(i + 1));
    lines.push_back(rank + ranking[i].title);
  }
  return lines;
}

}  // namespace

Scene RunRanking(GameContext& ctx) {
  const std::vector<std::string> lines = RankedLines(ctx.session.playHistory);
  const platform::TextStyle style = LineStyle();
  ScreenFrame frame(ctx);
  for (;;) {
    MenuInput in;
    if (!frame.Begin(&in) || in.decide || in.cancel) return Scene::kMainMenu;
    frame.DrawBackground(kImageMenuBack);
    for (size_t i = 0; i < lines.size(); ++i) {
      const int32_t y = kLinesTop + kLineHeight * static_cast<int32_t>(i);
      ctx.services.platform.text().Draw(frame.Back(), kLinesLeft, y, lines[i], style);
    }
    frame.End();
  }
}

}  // namespace koravi
