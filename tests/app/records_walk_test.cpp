// The records through the whole game on the headless platform: main menu, START, the song,
// a play, the result screen, back to the music select and out; then what clear.dat and
// ranking.dat hold. AUTO PLAY stores nothing; a NORMAL play at 100 % is counted (here a
// play without a key pressed: every chip missed, so played but not cleared).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/game_app.h"
#include "platform/input_devices.h"
#include "records/clear_records.h"
#include "records/day_number.h"
#include "records/play_history.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;
using platform::HeadlessPlatform;
using testing::FrameScript;
using testing::ScopedWorkFolder;
namespace dik = platform::dik;

constexpr const char* kScript = "#title Tune\n#bpm 240\n#start\nm1 o3 l4 c d e f\n#\n";
const int32_t kToday = DayNumber(8, 8);

struct Walked {
  int32_t resultsShown = 0;
  int32_t answer = -1;
};

// Watches the game's result screen: when one opens, Escape is tapped once its count-up is
// over (back to the music select), and the music select and the main menu are left by
// Escape after that.
class ResultWatch final : public PlayResultScreen {
 public:
  ResultWatch(std::unique_ptr<PlayResultScreen> real, FrameScript& script, Walked& walked)
      : real_(std::move(real)), script_(script), walked_(walked) {}
  AfterResult ShowResult(const PlayState& state, const PlayRequest& request) override {
    ++walked_.resultsShown;
    script_.TapAfter(105, dik::kEscape);  // the result screen: to the music select
    script_.TapAfter(115, dik::kEscape);  // the music select: to the main menu
    script_.TapAfter(125, dik::kEscape);  // the main menu: out
    const AfterResult answer = real_->ShowResult(state, request);
    walked_.answer = static_cast<int32_t>(answer);
    return answer;
  }

 private:
  std::unique_ptr<PlayResultScreen> real_;
  FrameScript& script_;
  Walked& walked_;
};

// START, the first song, then the play item `downs` below NORMAL.
Walked Walk(int32_t downs) {
  HeadlessPlatform hp;
  hp.display.SetPresentHook([&hp] { hp.clock.Advance(20); });
  FrameScript script(hp, 20000);
  GameApp app(hp.View());
  app.Context().session.today = [] { return kToday; };
  app.StartUp();
  Walked walked;
  app.Context().services.resultScreen =
      std::make_unique<ResultWatch>(std::move(app.Context().services.resultScreen), script, walked);
  const int64_t at = hp.app.PumpCount();
  script.At(at + 3, [&hp] { hp.keyboard.Tap(dik::kReturn); });  // START
  script.At(at + 8, [&hp] { hp.keyboard.Tap(dik::kReturn); });  // the song
  for (int32_t i = 0; i < downs; ++i)
    script.At(at + 14 + 2 * i, [&hp] { hp.keyboard.Tap(dik::kDown); });
  script.At(at + 24, [&hp] { hp.keyboard.Tap(dik::kReturn); });  // the play
  app.SceneLoop();
  app.Shutdown();
  EXPECT_FALSE(script.LimitReached());
  return walked;
}

std::vector<uint8_t> Bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RecordsWalk, AutoPlayStoresNothingAndANormalPlayIsCounted) {
  ScopedWorkFolder folder("records_walk");
  fs::create_directories("songs/tune");
  std::ofstream("songs/tune/tune.pms", std::ios::binary) << kScript;
  platform::ErrorLog log("walk_log.txt");

  const Walked autoPlay = Walk(1);
  EXPECT_EQ(autoPlay.resultsShown, 1);
  EXPECT_EQ(autoPlay.answer, 1);  // Escape: the music select
  ClearRecords records;
  PlayHistory history;
  LoadClearRecords(&records, "clear.dat", log);
  LoadPlayHistory(&history, "ranking.dat", log);
  // Opening the song made its record and dated it; the play itself left nothing.
  const ClearRecord* r = records.Find("Tune", "tune.pms");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->playCount, 0);
  EXPECT_EQ(r->lastDate, kToday);
  EXPECT_TRUE(history.Entries().empty());
  EXPECT_EQ(Bytes("ranking.dat").size(), 32u);

  const Walked normal = Walk(0);
  EXPECT_EQ(normal.resultsShown, 1);
  LoadClearRecords(&records, "clear.dat", log);
  LoadPlayHistory(&history, "ranking.dat", log);
  r = records.Find("Tune", "tune.pms");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->playCount, 1);
  EXPECT_EQ(r->clearCount, 0);
  EXPECT_EQ(r->bestMiss, 0);  // a score of 0 is no new best
  ASSERT_EQ(history.Entries().size(), 1u);
  EXPECT_EQ(history.Entries()[0].title, "Tune");
  EXPECT_EQ(history.Entries()[0].date, kToday);
  EXPECT_FALSE(fs::exists("walk_log.txt"));  // both files loaded cleanly
}

}  // namespace
}  // namespace koravi
