// Starting the system MIDI ports on a machine without some MIDI system (this one has no ALSA
// sequencer and no JACK server) prints nothing on the terminal: each missing system is one
// ErrorLog line instead.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/midi/system_midi.h"

namespace koravi::platform {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Everything written to file descriptors 1 and 2 (where C, C++ and the libraries print)
// while `run` runs.
template <typename F>
std::string TerminalOutput(F run) {
  std::fflush(stdout);
  std::fflush(stderr);
  const std::string path = "midi_quiet_terminal.txt";
  FILE* capture = std::fopen(path.c_str(), "w+");
  int savedOut = dup(1), savedErr = dup(2);
  dup2(fileno(capture), 1);
  dup2(fileno(capture), 2);
  run();
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  std::fclose(capture);
  std::string text = ReadFile(path);
  std::remove(path.c_str());
  return text;
}

size_t CountLines(const std::string& text, const std::string& part) {
  size_t n = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) n += line.find(part) != std::string::npos;
  return n;
}

TEST(SystemMidiStart, MissingSystemsAreLoggedOnceAndNothingReachesTheTerminal) {
  const std::string logPath = "midi_quiet_ErrorLog.txt";
  std::remove(logPath.c_str());
  ErrorLog log(logPath);
  std::string terminal = TerminalOutput([&] {
    SystemMidiInputPorts in(&log);
    SystemMidiOutputPorts out(nullptr, &log);
    // Whatever the machine offers, every port it counts has a name and none past the end.
    const int32_t inputs = in.Count(), outputs = out.Count();
    for (int32_t i = 0; i < inputs; ++i) EXPECT_NE(in.Name(i), "") << i;
    for (int32_t i = 0; i < outputs; ++i) EXPECT_NE(out.Name(i), "") << i;
    EXPECT_EQ(in.Name(inputs), "");
    EXPECT_EQ(out.Name(outputs), "");
    EXPECT_EQ(in.Count(), inputs);  // asked again: the client is made once, nothing new is reported
  });
  EXPECT_EQ(terminal, "");
  const std::string logged = ReadFile(logPath);
  struct stat st;
  if (::stat("/dev/snd/seq", &st) != 0) {
    // No ALSA sequencer: named once for input and once for output, though tried twice each.
    EXPECT_EQ(CountLines(logged, "MIDI input: MidiInAlsa"), 1u) << logged;
    EXPECT_EQ(CountLines(logged, "MIDI output: MidiOutAlsa"), 1u) << logged;
  }
  // Every ErrorLog line is one of ours, dated, and says which side it is about.
  std::istringstream lines(logged);
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(line.find(" : MIDI input: ") != std::string::npos ||
                line.find(" : MIDI output: ") != std::string::npos)
        << line;
  std::remove(logPath.c_str());
}

}  // namespace
}  // namespace koravi::platform
