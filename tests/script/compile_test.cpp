// The compile driver: the timing pass, the song's summary values, the gauge, documents beside
// the script, unopenable scripts, Windows line ends and the song menu's whole compile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script_test_support.h"

namespace koravi {
namespace {

using test::CompileText;
using test::ErrorLine;

TEST(CompileDriver, EmptySong) {
  auto c = CompileText("#start\n#");
  EXPECT_EQ(c->song.firstNode, nullptr);
  EXPECT_EQ(c->song.eventCount, 0);
  EXPECT_EQ(c->header.eventCount, 0);
  EXPECT_EQ(c->song.chipCount, 0);
  EXPECT_EQ(c->header.chipCount, 1);
  EXPECT_EQ(c->header.greatGain, 60300);
  EXPECT_EQ(c->header.goodGain, 15075);
  EXPECT_EQ(c->song.musicTimeMs, 4000);
  EXPECT_EQ(c->song.endTick, 384);
  EXPECT_EQ(c->header.lowestOctave, 7);
  EXPECT_EQ(c->header.highestOctave, 0);
  EXPECT_FALSE(c->header.hasErrors);
}

TEST(CompileDriver, TempoChangesTakeEffectAfterTheirOwnTime) {
  auto c = CompileText("#bpm 120\n#start\nc4 t60 d4 e4 #");
  EXPECT_EQ(c->EventLines(),
            (std::vector<std::string>{"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)",
                                      "001:048 t:   500 | BPM:     60",
                                      "001:048 t:   500 | CHIP: normal 3d  ,len: 4(*48)",
                                      "001:096 t:  1500 | CHIP: normal 3e  ,len: 4(*48)"}));
  EXPECT_EQ(c->song.musicTimeMs, 1500 + 2 * 4000);
  EXPECT_EQ(c->song.endTick, 96 + 384);
  auto two = CompileText("#bpm 120\n#start\nc4 t60 d4 #");
  EXPECT_EQ(two->song.musicTimeMs, 8500);
  EXPECT_EQ(two->song.endTick, 432);
}

TEST(CompileDriver, M0EventsComeFirstWithTheirMarkerTime) {
  auto c = CompileText("#start\nc m0 @1 $program(5) m1 d #");
  const auto lines = c->EventLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "001:-01 t:-99999 | ShortMessage: 4c0");
  EXPECT_EQ(c->song.firstNode->event->ms, kM0Ms);
  // Only the m0 region: the song's end is computed from the computed (not marker) time.
  auto m0 = CompileText("#start\nm0 t90 #");
  EXPECT_EQ(m0->song.endTick, -1 + 384);
  EXPECT_EQ(m0->song.musicTimeMs, (-1 * 1250 / 120) + 2 * (240000 / 90));
}

// Events at one tick run in list order, so the comb sort's order for equal ticks is what a
// song does: not script order.
TEST(CompileDriver, EqualTicksComeOutInCombSortOrder) {
  auto three = CompileText("#start\nm1:5 $wave(1) $wave(2) m1 $wave(3) #");
  EXPECT_EQ(three->EventLines(),
            (std::vector<std::string>{"001:000 t:     0 | Wave: 3", "001:005 t:    52 | Wave: 2",
                                      "001:005 t:    52 | Wave: 1"}));
  auto four = CompileText("#start\nm1:1 $wave(1) m1 $wave(2) m1:1 $wave(3) m1 $wave(4) #");
  EXPECT_EQ(four->EventLines(),
            (std::vector<std::string>{"001:000 t:     0 | Wave: 4", "001:000 t:     0 | Wave: 2",
                                      "001:001 t:    10 | Wave: 3", "001:001 t:    10 | Wave: 1"}));
}

// The chart as a play reads it: Events() is the list in its order and numbers each event by
// its place, Chips() is the chip chain and numbers each chip by its place; ChartOrder puts any
// shuffle of the events back into the chart's order, events of one tick in the order the sort
// gave them: the gap-2 pass swaps the waves at 5 and 0, leaving 3, 2, 1 (a stable sort by
// tick would give 3, 1, 2).
TEST(CompileDriver, TheChartIndexFollowsTheListAndTheChipChain) {
  auto c = CompileText("#start\nm1:5 $wave(1) $wave(2) m1 $wave(3) m2 o3 c d !s e !n c[!long] #");
  std::vector<const SongEvent*> list;
  for (const EventNode* n = c->song.firstNode; n; n = n->next) list.push_back(n->event.get());
  ASSERT_EQ(c->song.Events(), list);
  std::vector<const SongEvent*> chain;
  for (const EventNode* n = c->song.firstChipNode; n; n = n->nextChip)
    chain.push_back(n->event.get());
  ASSERT_EQ(chain.size(), 4u);  // the secret chip too; no end marker
  ASSERT_EQ(c->song.ChipTotal(), 4);
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->order, static_cast<int32_t>(i));
  for (size_t n = 0; n < chain.size(); ++n) {
    EXPECT_EQ(c->song.Chips()[n], chain[n]);
    EXPECT_EQ(c->song.Chips()[n]->number, static_cast<int32_t>(n));
  }
  std::vector<std::string> waves;
  for (const SongEvent* e : list)
    if (e->type == kEventWave)
      waves.push_back(std::to_string(e->tick) + ":" +
                      std::to_string(static_cast<const WaveEvent*>(e)->waveNumber));
  EXPECT_EQ(waves, (std::vector<std::string>{"0:3", "5:2", "5:1"}));
  std::vector<const SongEvent*> shuffled(list.rbegin(), list.rend());
  std::rotate(shuffled.begin(), shuffled.begin() + 3, shuffled.end());
  std::sort(shuffled.begin(), shuffled.end(),
            [](const SongEvent* a, const SongEvent* b) { return ChartOrder(*a, *b); });
  EXPECT_EQ(shuffled, list);
}

TEST(CompileDriver, ChipChainOctavesAndWheels) {
  auto c = CompileText("#start\n!a @1 o0 c !n o2 d !s o5 e wl+ !l c #");
  std::vector<int32_t> slots;
  for (const EventNode* n = c->song.firstChipNode; n; n = n->nextChip)
    slots.push_back(static_cast<const ChipEvent&>(*n->event).slot);
  EXPECT_EQ(slots, (std::vector<int32_t>{30, 74, 103,
                                         70}));  // secret chips too; no auto notes or end markers
  EXPECT_EQ(c->header.lowestOctave, 2);
  EXPECT_EQ(c->header.highestOctave, 5);
  EXPECT_TRUE(c->header.leftWheelUsed);
  EXPECT_FALSE(c->header.rightWheelUsed);
  EXPECT_FALSE(c->header.waveUsed);
  EXPECT_EQ(c->song.chipCount, 3);  // the secret kind on a wheel becomes normal and counts
}

TEST(CompileDriver, GaugeValuesFollowChipCountAndDifficulty) {
  const int32_t losses[] = {1000, 2000, 3000, 4000, 5000, 200000};
  for (int32_t difficult = 0; difficult < 6; ++difficult) {
    test::CompileOptions options;
    options.difficult = difficult;
    auto c = CompileText("#start\nc d e #", options);
    EXPECT_EQ(c->header.chipCount, 3);
    EXPECT_EQ(c->header.greatGain, 20300);
    EXPECT_EQ(c->header.goodGain, 5075);
    EXPECT_EQ(c->header.missLoss, losses[difficult]);
  }
}

TEST(CompileDriver, WindowsLineEndsReadLikeUnixOnes) {
  test::TempFolder dir;
  const std::string unix = "#title T\n#bpm 90\n#start\nc4 d e\nc[al8\nd\no\n#\n";
  std::string windows;
  for (char ch : unix) windows += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  const std::string a = dir.Write("unix.pms", unix);
  const std::string b = dir.Write("windows.pms", windows);
  std::string reports[2];
  int i = 0;
  for (const std::string& path : {a, b}) {
    SongHeader header;
    ScriptErrors errors;
    CompileContext ctx{header, errors, 2, nullptr};
    CompiledSong song;
    EXPECT_EQ(CompileScriptFile(path, 2, &song, ctx), kCompileFailed);
    reports[i++] = FormatCompileReport(song, header, errors);
    EXPECT_STREQ(header.title, "T");
  }
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_NE(reports[0].find(ErrorLine(5, "音符読み取り時に改行が発生しました。\n")),
            std::string::npos);
  EXPECT_NE(reports[0].find(ErrorLine(8, "数値が正常に読み取れません。\n")), std::string::npos);
  // A lone CR is not a line end.
  auto lone = CompileText("#start\nc\rd\n#");
  EXPECT_EQ(lone->errors.text, ErrorLine(2, "'\r' 処理できない記号があります。\n"));
}

TEST(CompileDriver, SongMenuCompileFillsTheHeaderAndSpacesMessages) {
  test::TempFolder dir;
  dir.Write("song.txt", "doc");
  const std::string path =
      dir.Write("song.pms", "#title Hello\n#start\n@1 $program(1) $program(2) c #");
  SongHeader header;
  ScriptErrors errors;
  CompileContext ctx{header, errors, 2, nullptr};
  CompiledSong song;
  EXPECT_EQ(CompileScriptFile(path, 3, &song, ctx), kCompileOk);
  EXPECT_EQ(std::string(header.songFolder), dir.Folder());
  EXPECT_STREQ(header.scriptFile, "song.pms");
  EXPECT_STREQ(header.title, "Hello");
  EXPECT_EQ(header.documentPresent, 1);
  EXPECT_EQ(std::string(header.documentPath), dir.Folder() + "song.txt");
  std::vector<int32_t> ms;
  for (const EventNode* n = song.firstNode; n; n = n->next) ms.push_back(n->event->ms);
  // Messages at 0 ms count as due with the start: both move; the chip is not a MIDI message.
  EXPECT_EQ(ms, (std::vector<int32_t>{3, 6, 0}));
}

TEST(CompileDriver, DocumentKeyOverridesTheOneBesideTheScript) {
  test::TempFolder dir;
  dir.Write("song.txt", "doc");
  const std::string path = dir.Write("song.pms", "#document readme.txt\n#start\n#");
  SongHeader header;
  ScriptErrors errors;
  CompileContext ctx{header, errors, 2, nullptr};
  CompiledSong song;
  CompileScriptFile(path, 2, &song, ctx);
  EXPECT_EQ(header.documentPresent, 0);
}

TEST(CompileDriver, UnopenableScriptIsAFatalMessageAndAnEmptySong) {
  SongHeader header;
  ScriptErrors errors;
  CompileContext ctx{header, errors, 2, nullptr};
  CompiledSong song;
  EXPECT_EQ(CompileScriptFile("/nonexistent-koravi/none.pms", 2, &song, ctx), kScriptUnopenable);
  EXPECT_TRUE(header.hasErrors);
  EXPECT_EQ(errors.text, ErrorLine(1, "スクリプトファイルを開けません。\n"));
  EXPECT_EQ(song.eventCount, 0);
  EXPECT_EQ(song.musicTimeMs, 4000);
  EXPECT_STREQ(header.title, "no title");
}

TEST(CompileDriver, HostileNumbersNeverOverflow) {
  // Ticks, lengths, gates and times far past 32 bits wrap instead of overflowing (UBSan
  // checks this build); the compile still completes with a consistent song.
  auto c = CompileText(
      "#bpm 1\n#start\nc*2147483647 d*2147483647 $gt(2147483647) e*99999 m99999999:2147483647 "
      "r*2147483647 t2147483647 f #");
  EXPECT_EQ(c->song.eventCount, 5);
  // Time wrapped below 0 twice (after d, and by the move), which reads as the m0 region.
  EXPECT_EQ(c->errors.text, ErrorLine(3, "m0の領域にチップが書きこまれました。\n") +
                                ErrorLine(3, "m0の領域に休符が書きこまれました。\n"));
}

}  // namespace
}  // namespace koravi
