// The join of a game's latency trace to the presses of an external run: which moments belong
// to which press, what the main thread was doing at the press, and the file's round trip.
#include "tools/latency/trace_join.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace koravi::latency {
namespace {

using platform::latency_trace::Mark;

struct Case {
  const char* name;
  std::vector<TraceMoment> moments;  // in time order
  std::vector<PressTimes> presses;
  std::vector<int64_t> xSeen;
  size_t press;  // the press whose stages are checked
  PressStages want;
};

// Times in ns; -1 where a stage cannot be had.
const Case kCases[] = {
    {"a press while waiting, every stage there",
     {{Mark::kWaitBegin, 0},
      {Mark::kKeyDown, 300},
      {Mark::kWaitEnd, 350},
      {Mark::kNoteOnSent, 400},
      {Mark::kNoteOnTaken, 700}},
     {{100, 750}},
     {280},
     0,
     {650, 180, 200, 100, 300, 50, Doing::kWaiting, 250}},
    {"a press during a present waits for its end",
     {{Mark::kDrawBegin, 0},
      {Mark::kShowBegin, 80},
      {Mark::kPresentBegin, 100},
      {Mark::kPresentEnd, 500},
      {Mark::kKeyDown, 520},
      {Mark::kNoteOnSent, 600},
      {Mark::kNoteOnTaken, 900}},
     {{200, 950}},
     {},
     0,
     {750, -1, 320, 80, 300, 50, Doing::kPresenting, 300}},
    {"the moments of the press before are not this press's",
     {{Mark::kKeyDown, 10},
      {Mark::kNoteOnSent, 20},
      {Mark::kNoteOnTaken, 30},
      {Mark::kPresentEnd, 40},
      {Mark::kKeyDown, 150},
      {Mark::kNoteOnSent, 170},
      {Mark::kNoteOnTaken, 400}},
     {{0, 35}, {100, 420}},
     {5, 120},
     1,
     {320, 20, 50, 20, 230, 20, Doing::kRunning, -1}},
    {"a press without a note-on takes nothing past the next press",
     {{Mark::kWaitBegin, 0},
      {Mark::kKeyDown, 150},
      {Mark::kWaitEnd, 160},
      {Mark::kKeyDown, 1050},
      {Mark::kNoteOnSent, 1060},
      {Mark::kNoteOnTaken, 1300}},
     {{100, 0}, {1000, 1350}},
     {},
     0,
     {-1, -1, 50, -1, -1, -1, Doing::kWaiting, 60}},
    {"a press before the first phase mark",
     {{Mark::kKeyDown, 150}, {Mark::kDrawBegin, 200}},
     {{100, 0}},
     {},
     0,
     {-1, -1, 50, -1, -1, -1, Doing::kUnknown, 100}},
};

TEST(TraceJoin, EachPressTakesItsOwnMoments) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<PressStages> got = JoinTrace(c.presses, c.xSeen, c.moments);
    ASSERT_EQ(got.size(), c.presses.size());
    const PressStages& g = got[c.press];
    const PressStages& w = c.want;
    EXPECT_EQ(g.total, w.total);
    EXPECT_EQ(g.toX, w.toX);
    EXPECT_EQ(g.toGame, w.toGame);
    EXPECT_EQ(g.toSend, w.toSend);
    EXPECT_EQ(g.toCycle, w.toCycle);
    EXPECT_EQ(g.toProbe, w.toProbe);
    EXPECT_EQ(DoingName(g.doing), std::string(DoingName(w.doing)));
    EXPECT_EQ(g.doingLeft, w.doingLeft);
  }
}

// The game writes "NAME NS" lines as its moments come, from two threads, so not in time
// order; the reader knows every name the game writes and sorts by time.
TEST(TraceJoin, TheFileIsReadBackInTimeOrder) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("koravi-trace-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  {
    std::ofstream out(path);
    for (uint8_t m = 1; m < static_cast<uint8_t>(Mark::kCount); ++m)
      out << platform::latency_trace::MarkName(static_cast<Mark>(m)) << ' ' << 1000 - m << '\n';
    out << "no_such_mark 5\n";
  }
  const std::vector<TraceMoment> moments = ReadTrace(path.string());
  std::filesystem::remove(path);
  ASSERT_EQ(moments.size(), static_cast<size_t>(Mark::kCount) - 1);
  for (size_t i = 0; i < moments.size(); ++i) {
    EXPECT_EQ(moments[i].mark, static_cast<Mark>(static_cast<uint8_t>(Mark::kCount) - 1 - i));
    EXPECT_EQ(moments[i].ns, 1000 - (static_cast<int64_t>(Mark::kCount) - 1 - i));
  }
}

}  // namespace
}  // namespace koravi::latency
