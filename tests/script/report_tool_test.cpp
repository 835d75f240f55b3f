// koravi-report as a command: output, exit codes, the -o and --delay options.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "script_test_support.h"

#ifdef KORAVI_REPORT_TOOL
namespace koravi {
namespace {

// exitCode is -1 when the command could not be started or did not exit normally.
struct ToolRun {
  int exitCode;
  std::string out;
};

ToolRun RunTool(const std::string& args) {
  // The command goes through the shell, so callers put paths in quotes. Error output is thrown
  // away and out holds standard output alone.
  const std::string command = std::string(KORAVI_REPORT_TOOL) + " " + args + " 2>/dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  ToolRun run{-1, ""};
  if (p == nullptr) return run;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) run.out.append(buf, n);
  // The output has been read to its end by now, so the tool cannot be stuck on a full pipe while
  // pclose waits for it.
  const int status = ::pclose(p);
  // pclose gives a wait status, and the exit code inside it has a meaning only after a normal
  // exit.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ReportTool, ScriptWithErrorsExitsOneAndShowsThem) {
  test::TempFolder dir;
  const std::string path = dir.Write("bad.pms", "#start\nc $wave(300)\nd q\n#");
  const ToolRun run = RunTool("'" + path + "'");
  EXPECT_EQ(run.exitCode, 1);
  const std::string errors = test::ErrorLine(2, "$waveの引数が範囲を越えました。\n") +
                             test::ErrorLine(3, "'q' 処理できない記号があります。\n");
  EXPECT_EQ(run.out.substr(0, 19 + errors.size() + 23),
            "[Error Infomation]\n" + errors + "[Musicdata Infomation]\n");
}

TEST(ReportTool, CleanScriptExitsZeroAndMatchesTheLibraryReport) {
  test::TempFolder dir;
  const std::string path = dir.Write("good.pms", "#start\n@1 $program(1) $program(2) c d #");
  const ToolRun run = RunTool("'" + path + "' --delay 5");
  EXPECT_EQ(run.exitCode, 0);
  SongHeader header;
  ScriptErrors errors;
  CompileContext ctx{header, errors, 2, nullptr};
  CompiledSong song;
  // The delay of 5 matches the tool's --delay, otherwise the message times would differ. header
  // and errors are filled through ctx and read afterwards.
  CompileScriptFile(path, 5, &song, ctx);
  EXPECT_EQ(run.out, FormatCompileReport(song, header, errors));
  // The status byte is the lowest one and the program number, counted from 0, sits above it:
  // program 1 gives c0, program 2 gives 1c0. Both commands stand at tick 0, and the delay puts the
  // second message 5 ms after the first.
  EXPECT_NE(
      run.out.find("001:000 t:     5 | ShortMessage: c0\n001:000 t:    10 | ShortMessage: 1c0\n"),
      std::string::npos);
}

TEST(ReportTool, WritesToAFileWithDashO) {
  test::TempFolder dir;
  const std::string path = dir.Write("good.pms", "#start\nc #");
  const std::string outPath = dir.Folder() + "out.txt";
  const ToolRun run = RunTool("'" + path + "' -o '" + outPath + "'");
  EXPECT_EQ(run.exitCode, 0);
  // With -o the report goes to the file and standard output stays empty.
  EXPECT_EQ(run.out, "");
  std::ifstream in(outPath, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 42 is 19 + 23: the two headings directly after each other, with no error line between them.
  EXPECT_EQ(written.substr(0, 42), "[Error Infomation]\n[Musicdata Infomation]\n");
}

// The tool run with its standard output on a terminal (a pseudo-terminal here) in a UTF-8
// locale; what the terminal received, its line ends as written.
std::string RunOnTerminal(const std::string& script) {
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::execl(KORAVI_REPORT_TOOL, KORAVI_REPORT_TOOL, script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string out;
  if (pid < 0) return out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the tool has ended and closed its side
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::string lines;
  for (char c : out)
    if (c != '\r') lines += c;  // the terminal's own CR before each LF
  return lines;
}

// On a terminal the report's Japanese reads as the terminal's encoding; into a pipe the
// same report is the Shift-JIS bytes the game writes.
TEST(ReportTool, ATerminalGetsTheReportInItsEncoding) {
  test::TempFolder dir;
  const std::string path = dir.Write("bad.pms", "#start\nc q\n#");
  const std::string shown = RunOnTerminal(path);
  const std::string utf8 = "line[   2]: 'q' 処理できない記号があります。\n";
  EXPECT_NE(shown.find(utf8), std::string::npos) << shown;
  EXPECT_EQ(shown.find(test::ErrorLine(2, "'q' 処理できない記号があります。\n")),
            std::string::npos);
  const ToolRun piped = RunTool("'" + path + "'");
  EXPECT_NE(piped.out.find(test::ErrorLine(2, "'q' 処理できない記号があります。\n")),
            std::string::npos);
  EXPECT_EQ(piped.out.find(utf8), std::string::npos);
}

// Exit code 2 means that nothing was compiled: no script, two scripts, a delay that is not a
// number, an unknown option or a file that does not open. Code 1 is kept for scripts that were
// read and contain errors.
TEST(ReportTool, UsageAndUnopenableScriptsExitTwo) {
  EXPECT_EQ(RunTool("").exitCode, 2);
  EXPECT_EQ(RunTool("a.pms b.pms").exitCode, 2);
  EXPECT_EQ(RunTool("a.pms --delay x").exitCode, 2);
  EXPECT_EQ(RunTool("--bogus").exitCode, 2);
  EXPECT_EQ(RunTool("/nonexistent-koravi/none.pms").exitCode, 2);
}

}  // namespace
}  // namespace koravi
#endif
