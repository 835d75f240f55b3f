// The compile report, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "script_test_support.h"

namespace koravi {
namespace {

using test::CompileText;
using test::ErrorLine;

TEST(CompileReport, WholeReportOfASmallSong) {
  // At 150 bpm a quarter of 48 ticks lasts 48 * 1250 / 150 = 400 ms. The two chips fill ticks 0 to
  // 95, so the wave and the word share 96. The half rest then leads to tick 192, the start of
  // measure 2 at 1600 ms. The unknown "q" is reported and the note after it still compiles.
  auto c = CompileText("#start\nt150 \"all\"[v90] o4 c wr+ $wave(10) $word(la) r2 q !l d #");
  const std::string expected = std::string("[Error Infomation]\n") +
                               ErrorLine(2, "'q' 処理できない記号があります。\n") +
                               "[Musicdata Infomation]\n"
                               "Octorb: 4 - 4\n"
                               "Useitem: WAVE RightWheel \n"
                               "totalchip: 3\n"
                               "musictime: 5200\n"
                               "\n[Script Infomation]\n"
                               "001:000 t:     0 | BPM:     150\n"
                               "001:000 t:     0 | KEYDEF:  [all] vel:90\n"
                               "001:000 t:     0 | CHIP: normal 4c  ,len: 4(*48)\n"
                               "001:048 t:   400 | CHIP: normal wr+ ,len: 4(*48)\n"
                               "001:096 t:   800 | Wave: a\n"
                               "001:096 t:   800 | \n"
                               "002:000 t:  1600 | CHIP:   long 4d  ,len: 4(*48)\n"
                               "002:048 t:  2000 | \n";
  // The wheel chip counts in the total of 3 but not in the octave range. The word and the long
  // chip's end keep their lines with an empty text. The music time is 3200 ms after the last event
  // at 2000, two measures at 150 bpm.
  EXPECT_EQ(c->Report(), expected);
}

TEST(CompileReport, SummaryLinesAndEventPrefixes) {
  auto plain = CompileText("#start\nc\n#");
  const std::string report = plain->Report();
  EXPECT_NE(
      report.find(
          "[Error Infomation]\n[Musicdata Infomation]\nOctorb: 3 - 3\nUseitem: \ntotalchip: 1\n"),
      std::string::npos);
  // With no notes the octave range keeps its starting values, a low of 7 and a high of 0, which
  // any real note would narrow. The total is expected as 1 here, not 0.
  auto empty = CompileText("#start\n#");
  EXPECT_NE(empty->Report().find(
                "Octorb: 7 - 0\nUseitem: \ntotalchip: 1\nmusictime: 4000\n\n[Script Infomation]\n"),
            std::string::npos);
  auto left = CompileText("#start\nwl #");
  EXPECT_NE(left->Report().find("Useitem: LeftWheel \n"), std::string::npos);
  // Prefix fields: measure, tick in measure (negative in m0), ms right-aligned in six.
  CompiledSong song;
  song.AddChip(244, [] {
    NoteSpec n;
    n.slot = 42;
    n.length = 48;
    n.gate = 48;
    n.channelMinus1 = -1;
    return n;
  }());
  // No timing pass runs on this hand-built song, so each ms is set directly.
  song.firstNode->event->ms = 250;
  song.AddTempo(-1, 120);
  song.lastNode->event->ms = kM0Ms;
  SongHeader header;
  ResetSongHeader(&header);
  ScriptErrors errors;
  const std::string text = FormatCompileReport(song, header, errors);
  // Tick 244 is 192 + 52, so measure 2, tick 52. The tempo at tick -1 stays in measure 1 as "-01".
  // The newline in each searched text makes the match begin at a line start.
  EXPECT_NE(text.find("\n002:052 t:   250 | CHIP: normal 3c  ,len: 4(*48)\n"), std::string::npos);
  EXPECT_NE(text.find("\n001:-01 t:-99999 | BPM:     120\n"), std::string::npos);
}

TEST(CompileReport, WrittenFileMatchesAndUnwritablePathWritesNothing) {
  test::TempFolder dir;
  auto c = CompileText("#start\nc d e #");
  const std::string path = dir.Folder() + "song.pms.txt";
  ASSERT_TRUE(WriteCompileReport(path, c->song, c->header, c->errors));
  // Binary mode keeps the line ends as they were written, which a comparison byte for byte needs.
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator stop the compiler from reading the line as a
  // function declaration.
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, c->Report());
  EXPECT_FALSE(
      WriteCompileReport(dir.Folder() + "no/such/folder/x.txt", c->song, c->header, c->errors));
}

TEST(CompileReport, PathIsTheScriptPathWithTxtAdded) {
  SongHeader header;
  ResetSongHeader(&header);
  SetHeaderText(header.songFolder, "songs\\twinkle\\");
  SetHeaderText(header.scriptFile, "twinkle.pms");
  // The folder already ends with its separator, so the parts are simply joined. ".txt" is added
  // after ".pms" and does not replace it.
  EXPECT_EQ(CompileReportPath(header), "songs\\twinkle\\twinkle.pms.txt");
}

}  // namespace
}  // namespace koravi
