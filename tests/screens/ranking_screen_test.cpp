// The ranking screen on the headless platform: the lines it draws from the play history
// (order, ties, the first 20, the rank's two columns, an empty title), their place and
// style, and the ways back to the main menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "platform/input_devices.h"
#include "screens/screen_test_support.h"
#include "screens/screen_layouts.h"
#include "screens/screens.h"

namespace koravi {
namespace {

using platform::HeadlessPlatform;
using testing::FrameScript;
namespace dik = platform::dik;

// Keeps every text drawn with where and how: the screen's own in `lines`, the heading, the
// plays and the help lines around them in `words`.
class TextLog final : public platform::TextRenderer {
 public:
  struct Line {
    int32_t x, y;
    std::string text;
    platform::TextStyle style;
  };
  explicit TextLog(platform::TextRenderer& inner) : inner_(inner) {}
  void Draw(platform::Plane& dst, int32_t x, int32_t y, std::string_view sjis,
            const platform::TextStyle& style) override {
    (testing::PlacedText::IsHelpWord(style) ? words : lines)
        .push_back({x, y, std::string(sjis), style});
    inner_.Draw(dst, x, y, sjis, style);
  }
  platform::TextSize Measure(std::string_view sjis, const platform::TextStyle& style) override {
    return inner_.Measure(sjis, style);
  }
  std::vector<Line> lines;
  std::vector<Line> words;

 private:
  platform::TextRenderer& inner_;
};

struct RankingFixture : ::testing::Test {
  RankingFixture() : text(hp.text), ctx(hp.View()) {
    hp.view.Use(text);
    testing::SetUpMenuDevices(ctx, hp);
    ctx.assets.images[kImageMenuBack].Create(640, 480);
    ctx.assets.images[kImageMenuBack].Clear(platform::Rgb(20, 10, 60));
  }
  // Runs the screen until Return read in its third frame (two frames drawn); the texts of
  // the last frame drawn.
  std::vector<TextLog::Line> LastFrameTexts() {
    FrameScript script(hp, hp.app.PumpCount() + 50);
    script.TapAfter(3, dik::kReturn);
    EXPECT_EQ(RunRanking(ctx), Scene::kMainMenu);
    EXPECT_FALSE(script.LimitReached());
    EXPECT_EQ(hp.display.PresentCount(), 2);
    const size_t perFrame = text.lines.size() / 2;
    return std::vector<TextLog::Line>(text.lines.end() - static_cast<long>(perFrame),
                                      text.lines.end());
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const TextLog::Line& line : LastFrameTexts()) out.push_back(line.text);
    return out;
  }

  HeadlessPlatform hp;
  TextLog text;
  GameContext ctx;
};

TEST_F(RankingFixture, EmptyHistoryShowsTheBackgroundWithNoLines) {
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(hp.display.LastFrame().Pixel(100, 100), platform::Rgb(20, 10, 60));
}

// Most played first; equal counts by the most recent play; one title however many songs
// carry it; an empty title prints as nothing after its rank.
TEST_F(RankingFixture, MostPlayedFirstAndTiesByTheLatestPlay) {
  for (const char* title : {"Alpha", "Beta", "", "Alpha", "Beta", "Alpha", "Beta", "Gamma"})
    ctx.session.playHistory.Add(title, 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{" 1 Beta", " 2 Alpha", " 3 Gamma", " 4 "}));
}

TEST_F(RankingFixture, TwentyLinesAtMostInPlaceAndStyle) {
  for (int32_t i = 0; i < 25; ++i) ctx.session.playHistory.Add("Song " + std::to_string(i), 0);
  const std::vector<TextLog::Line> lines = LastFrameTexts();
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0].text, " 1 Song 24");  // every count is 1: the latest first
  EXPECT_EQ(lines[8].text, " 9 Song 16");
  EXPECT_EQ(lines[9].text, "10 Song 15");
  EXPECT_EQ(lines[19].text, "20 Song 5");
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    const RankingLayout& at = kRankingLayout;
    EXPECT_EQ(lines[i].x, at.linesLeft);
    EXPECT_EQ(lines[i].y, at.linesTop + at.lineHeight * static_cast<int32_t>(i));
    EXPECT_EQ(lines[i].style.height, at.line.height);
    EXPECT_EQ(lines[i].style.weight, at.line.weight);
    EXPECT_EQ(lines[i].style.color, at.line.color);
    EXPECT_FALSE(lines[i].style.shadow);
    EXPECT_FALSE(lines[i].style.opaque);
  }
}

TEST_F(RankingFixture, DecideCancelOrAClosedWindowGoBackToTheMainMenu) {
  struct Case {
    const char* what;
    std::function<void(FrameScript&)> plan;
  };
  const Case cases[] = {
      {"Return", [](FrameScript& s) { s.TapAfter(4, dik::kReturn); }},
      {"Space", [](FrameScript& s) { s.TapAfter(4, dik::kSpace); }},
      {"Escape", [](FrameScript& s) { s.TapAfter(4, dik::kEscape); }},
      {"window closed", [](FrameScript& s) { s.CloseAfter(4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessPlatform platform;
    GameContext context(platform.View());
    testing::SetUpMenuDevices(context, platform);
    FrameScript script(platform, 50);
    c.plan(script);
    EXPECT_EQ(RunRanking(context), Scene::kMainMenu);
    EXPECT_FALSE(script.LimitReached());
    EXPECT_EQ(platform.app.PumpCount(), 4);
  }
}

// The heading names the period counted; each line has its song's plays beside it, right
// of the title; with no play the foot says so.
TEST_F(RankingFixture, HeadingPeriodAndEachSongsPlays) {
  for (const char* title : {"Alpha", "Beta", "Alpha", "Alpha"})
    ctx.session.playHistory.Add(title, 0);
  const std::vector<TextLog::Line> own = LastFrameTexts();
  ASSERT_EQ(own.size(), 2u);
  std::vector<std::string> words;
  for (size_t i = text.words.size() / 2; i < text.words.size(); ++i) {
    words.push_back(text.words[i].text);
  }
  ASSERT_GE(words.size(), 3u);
  EXPECT_NE(words[0].find("RANKING"), std::string::npos);
  EXPECT_NE(words[0].find("last 15 days"), std::string::npos);
  EXPECT_EQ(words[1], "3 plays");
  EXPECT_EQ(words[2], "1 play");
  const TextLog::Line& plays = text.words[text.words.size() / 2 + 1];
  EXPECT_EQ(plays.y, own[0].y);
  EXPECT_GT(plays.x, own[0].x + hp.text.Measure(own[0].text, own[0].style).width);
  for (const std::string& w : words) EXPECT_EQ(w.find("No play"), std::string::npos);
}

TEST_F(RankingFixture, WithNoPlayTheFootSaysSo) {
  EXPECT_TRUE(Texts().empty());
  bool said = false;
  for (const TextLog::Line& w : text.words)
    said |= w.text.find("No play counted") != std::string::npos;
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace koravi
