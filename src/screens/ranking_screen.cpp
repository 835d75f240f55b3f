// The ranking screen: the titles played most in the last fifteen days, counted from the play
// history when the screen opens, most played first (ties: the most recently played first).
// The order is shown as "%2d %s" lines on the menu background, each song's plays beside its
// line, under a heading that names the period counted; Decide or Cancel (or a closed window)
// goes back to the main menu.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"
#include "records/play_history.h"
#include "screens/screen_frame.h"
#include "screens/screen_help.h"
#include "screens/screen_layouts.h"
#include "screens/screens.h"

namespace koravi {
namespace {

constexpr size_t kRankedTitles = 20;
constexpr const RankingLayout& kLayout = kRankingLayout;

constexpr const char* kHeading = "RANKING: played most in the last 15 days";
constexpr const char* kEmpty = "No play counted yet.";
constexpr const char* kCounted = "A play counts when it is stored: NORMAL at 100 %, Score Save On.";
constexpr const char* kKeys = "Return or Escape: back to the menu";

struct RankedLine {
  std::string text;   // "%2d %s"
  std::string plays;  // "1 play", "12 plays"
};

platform::TextStyle LineStyle() { return kLayout.line; }

// "%2d %s": the rank right-aligned in two columns, then the title as its bytes are.
std::vector<RankedLine> RankedLines(const PlayHistory& history) {
  const RankingList ranking = BuildRanking(history);
  std::vector<RankedLine> lines;
  for (size_t i = 0; i < std::min(ranking.size(), kRankedTitles); ++i) {
    char rank[8];
    std::snprintf(rank, sizeof(rank), "%2d ", static_cast<int>(i + 1));
    const int32_t n = ranking[i].count;
    lines.push_back({rank + ranking[i].title, std::to_string(n) + (n == 1 ? " play" : " plays")});
  }
  return lines;
}

void DrawRanking(platform::TextRenderer& text, platform::Plane& back,
                 const std::vector<RankedLine>& lines) {
  const platform::TextStyle style = LineStyle();
  const platform::TextStyle plays = HelpTextStyle();
  text.Draw(back, kLayout.linesLeft, kLayout.headingY, kHeading, HeadingTextStyle());
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t y = kLayout.linesTop + kLayout.lineHeight * static_cast<int32_t>(i);
    const int32_t playsX = kLayout.playsRight - text.Measure(lines[i].plays, plays).width;
    // A title too long for the room before its plays loses its end to "...".
    text.Draw(back, kLayout.linesLeft, y,
              FitText(text, lines[i].text, style, playsX - kLayout.playsGap - kLayout.linesLeft),
              style);
    text.Draw(back, playsX, y, lines[i].plays, plays);
  }
  const int32_t x = kHelpLayout.footX;
  int32_t y = kHelpLayout.footFirstLineY;
  if (lines.empty()) DrawHelpLine(text, back, x, y, kEmpty);
  DrawHelpLine(text, back, x, y += kHelpLayout.lineStep, kCounted);
  DrawHelpLine(text, back, x, y + kHelpLayout.lineStep, kKeys);
}

}  // namespace

Scene RunRanking(GameContext& ctx) {
  const std::vector<RankedLine> lines = RankedLines(ctx.session.playHistory);
  ScreenFrame frame(ctx);
  for (;;) {
    MenuInput in;
    if (!frame.Begin(&in) || in.decide || in.cancel) return Scene::kMainMenu;
    frame.DrawBackground(kImageMenuBack);
    DrawRanking(ctx.services.platform.text(), frame.Back(), lines);
    frame.Show();
  }
}

}  // namespace koravi
