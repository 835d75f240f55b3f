// The compile report, byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "script_test_support.h"
#include "support/fifo_guard.h"

namespace koravi {
namespace {

using test::CompileText;
using test::ErrorLine;

// Compares the compile report with literal text, then checks how it is saved. A report lists the
// errors, a summary and one row per event in list order. Saving goes through replaceable file
// operations, and the tests expect either a complete new report under the given name or the old
// one untouched.
TEST(CompileReport, WholeReportOfASmallSong) {
  auto c = CompileText("#start\nt150 \"all\"[v90] o4 c wr+ $wave(10) $word(la) r2 q !l d #");
  // Worked through at 150 bpm, 48 ticks last 400 ms. The wave and the word share tick 96, and r2
  // adds 96 more, so d starts measure 2 at 1600 ms. The word and the long end describe themselves
  // as empty text but still get a row. The wheel counts among the three chips but not in the
  // octave range. The music time of 5200 equals the last event's 2000 plus two measures of 1600.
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
  EXPECT_EQ(c->Report(), expected);
}

TEST(CompileReport, SummaryLinesAndEventPrefixes) {
  auto plain = CompileText("#start\nc\n#");
  const std::string report = plain->Report();
  EXPECT_NE(
      report.find(
          "[Error Infomation]\n[Musicdata Infomation]\nOctorb: 3 - 3\nUseitem: \ntotalchip: 1\n"),
      std::string::npos);
  auto empty = CompileText("#start\n#");
  // With no notes the octave range stays at 7 - 0, and the chip total still reads 1.
  EXPECT_NE(empty->Report().find(
                "Octorb: 7 - 0\nUseitem: \ntotalchip: 1\nmusictime: 4000\n\n[Script Infomation]\n"),
            std::string::npos);
  auto left = CompileText("#start\nwl #");
  EXPECT_NE(left->Report().find("Useitem: LeftWheel \n"), std::string::npos);
  // Prefix fields: measure, tick in measure (negative in m0), ms right-aligned in six.
  CompiledSong song;
  // Tick 244 is 192 + 52, and measures count from 1, so the prefix reads 002:052.
  song.AddChip(244, [] {
    NoteSpec n;
    n.slot = 42;
    n.length = 48;
    n.gate = 48;
    n.channelMinus1 = -1;
    return n;
  }());
  // No timing pass runs on this hand-built song, so the times are set directly. It is not sorted
  // either, and the row for tick -1 comes second.
  song.firstNode->event->ms = 250;
  song.AddTempo(-1, 120);
  song.lastNode->event->ms = kM0Ms;
  SongHeader header;
  ResetSongHeader(&header);
  ScriptErrors errors;
  const std::string text = FormatCompileReport(song, header, errors);
  EXPECT_NE(text.find("\n002:052 t:   250 | CHIP: normal 3c  ,len: 4(*48)\n"), std::string::npos);
  EXPECT_NE(text.find("\n001:-01 t:-99999 | BPM:     120\n"), std::string::npos);
}

TEST(CompileReport, WrittenFileMatchesAndUnwritablePathWritesNothing) {
  test::TempFolder dir;
  auto c = CompileText("#start\nc d e #");
  const std::string path = dir.Folder() + "song.pms.txt";
  ASSERT_TRUE(WriteCompileReport(path, c->song, c->header, c->errors));
  // Binary mode keeps line ends untranslated, so the comparison really is byte for byte.
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, c->Report());
  EXPECT_FALSE(
      WriteCompileReport(dir.Folder() + "no/such/folder/x.txt", c->song, c->header, c->errors));
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The report's name is a FIFO (which an open for writing would wait on until a reader came)
// or a link to a file outside the song folder: the report replaces the name, the link's
// target stays as it was.
TEST(CompileReport, ReplacesAFifoOrALinkInsteadOfWritingThroughIt) {
  test::TempFolder dir;
  auto c = CompileText("#start\nc d e #");
  const std::string path = dir.Folder() + "song.pms.txt";
  const std::string outside = dir.Write("elsewhere/notes.txt", "the player's notes\n");
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link");
    // This removes the link itself and not its target, and it does not fail in the first round,
    // when nothing is there yet.
    std::filesystem::remove(path);
    if (fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink(outside, path);
    }
    {
      testing::FifoGuard guard({path});
      ASSERT_TRUE(WriteCompileReport(path, c->song, c->header, c->errors));
      EXPECT_FALSE(guard.Blocked());
    }
    // symlink_status does not follow a link; a plain status would accept the outside file in its
    // place. The check also has to come before the read below, which could wait forever on a FIFO.
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
    EXPECT_EQ(FileText(path), c->Report());
    EXPECT_EQ(FileText(outside), "the player's notes\n");
  }
}

// The disk fills up part-way through the report: the old report stays whole and the
// failure says why.
TEST(CompileReport, AFullDiskKeepsTheOldReportAndSaysWhy) {
  test::TempFolder dir;
  const std::string path = dir.Write("song.pms.txt", "the old report\n");
  auto c = CompileText("#start\nc d e f g a b #");
  platform::FileSaveOps ops = platform::SystemFileSaveOps();
  ops.write = [](int fd, const void* data, size_t size) -> ssize_t {
    // Writes are cut to 8 bytes, so the saver has to call again for the rest, and the call with 8
    // or fewer left fails. With 20 bytes, two writes of 8 succeed and the last 4 fail.
    if (size <= 8) {
      errno = ENOSPC;
      return -1;
    }
    return ::write(fd, data, 8);  // a few bytes, then the disk is full
  };
  platform::UseFileSaveOps(&ops);
  std::string why;
  const bool written = WriteCompileReport(path, c->song, c->header, c->errors, &why);
  // The table is a local variable, so it has to be unhooked before the test returns. The result is
  // stored first and checked afterwards so that nothing can leave early.
  platform::UseFileSaveOps(nullptr);
  EXPECT_FALSE(written);
  EXPECT_EQ(why, "write: No space left on device");
  EXPECT_EQ(FileText(path), "the old report\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Folder()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind
}

TEST(CompileReport, PathIsTheScriptPathWithTxtAdded) {
  SongHeader header;
  ResetSongHeader(&header);
  SetHeaderText(header.songFolder, "songs\\twinkle\\");
  SetHeaderText(header.scriptFile, "twinkle.pms");
  // The parts are simply joined: the folder must already end in its separator, and backslashes
  // stay as they are.
  EXPECT_EQ(CompileReportPath(header), "songs\\twinkle\\twinkle.pms.txt");
}

}  // namespace
}  // namespace koravi
