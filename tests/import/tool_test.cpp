// koravi-import as a command: what it writes and prints, its exit codes, and that a failed
// import leaves no script and no temporary file behind (and an old script untouched).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "import_test_support.h"
#include "midi_corpus.h"

namespace koravi::importtest {
namespace {

namespace fs = std::filesystem;

// An exit code of -1 means that the tool could not be started or did not exit by itself, for
// example because a signal ended it. No test expects that value, so such a run fails the exit code
// checks.
struct ToolRun {
  int exitCode = -1;
  std::string out;  // standard output and standard error
};

// Runs the tool through the shell. `args` is pasted in unquoted, so the shell splits it at spaces
// and a path with a space in it would arrive as two arguments. "2>&1" sends error messages down
// the same pipe as normal output, so one search covers both.
ToolRun Tool(const std::string& args) {
  ToolRun r;
  const std::string command = std::string(KORAVI_IMPORT_TOOL) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  // The output has been read to its end before this call. Closing the pipe earlier could stop the
  // tool with SIGPIPE while it is still printing. pclose then waits for the process and returns a
  // wait status, from which the exit code has to be extracted.
  const int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Every file in a folder.
int32_t CountFilesIn(const std::string& folder) {
  // Counts directory entries, without going into subfolders; a symbolic link counts as one entry.
  // The default-constructed iterator is the end of the range.
  return static_cast<int32_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Files in a folder whose names start with `prefix`.
int32_t CountFiles(const std::string& folder, const std::string& prefix) {
  int32_t n = 0;
  // rfind with position 0 can match at the very start and nowhere else, so this is a starts-with
  // test.
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
  return n;
}

// The returned path ends in a slash, so callers append a file name directly. WriteFile is given
// names relative to the scratch folder, such as "good/band.mid", so the name passed here and the
// prefix used there must be the same.
std::string Folder(const std::string& name) {
  const std::string folder = ScratchFolder() + name + "/";
  fs::create_directories(folder);
  return folder;
}

TEST(ImportTool, WritesTheScriptAndPrintsWhatItDid) {
  const std::string folder = Folder("good");
  const CorpusFile c = Corpus()[1];  // the band: tempo map, lyrics, drums, a raw bass note
  const std::string in = folder + "band.mid";
  WriteFile("good/band.mid", midifile::WriteMidiFile(c.file));
  const ToolRun r = Tool(in + " " + folder + "band.pms");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  for (const char* want : {"chips: 320 from track 2, channel 1 (Piano)", "tempo changes: 39",
                           "largest timing error: ", "dropped notes: 0", "sent as raw MIDI"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
  const std::string script = ReadFile(folder + "band.pms");
  EXPECT_EQ(script.rfind("; Imported from a Standard MIDI File", 0), 0u);
  // Counting by prefix also finds a temporary name that has something after ".tmp".
  EXPECT_EQ(CountFiles(folder, "band.pms.tmp"), 0);
  // The input was written by the test in the ordinary way, so its others-read bit shows what the
  // umask allows. A script that kept the private mode of a temporary file would differ from it
  // here.
  EXPECT_EQ(fs::status(folder + "band.pms").permissions() & fs::perms::others_read,
            fs::status(in).permissions() & fs::perms::others_read);

  const ToolRun list = Tool("--list " + in);
  EXPECT_EQ(list.exitCode, 0);
  // The columns are track, channel, number of notes and name. The spacing is part of the match, so
  // a change to the table's layout has to be made here too.
  EXPECT_NE(list.out.find("    2       1   320 Piano"), std::string::npos) << list.out;
}

TEST(ImportTool, OptionsReachTheConversion) {
  const std::string folder = Folder("options");
  WriteFile("options/many.mid", midifile::WriteMidiFile(Corpus()[4].file));
  const ToolRun r = Tool("--part 7 --octaves 3-4 " + folder + "many.mid " + folder + "many.pms");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("from track 7, channel 7 (Part 7)"), std::string::npos) << r.out;
  Compiled c;
  // Compiles the script and asks the compiler for its octave range, so the test does not depend on
  // how the importer writes the notes down.
  CompileText(ReadFile(folder + "many.pms"), &c);
  EXPECT_EQ(c.errors.text, "");
  EXPECT_GE(c.header.lowestOctave, 3);
  EXPECT_LE(c.header.highestOctave, 4);
}

TEST(ImportTool, HandOptionPlaysOneHand) {
  const std::string folder = Folder("hands");
  midifile::MidiFile f;
  f.ticksPerBeat = 96;
  TrackBuilder right, left;
  right.Name("Right Hand");
  left.Name("Left Hand");
  // Both tracks use channel 1, so the hands differ by track, name and pitch but not by channel.
  // Eight notes on the right and four on the left give the 12, 8 and 4 chips expected below.
  for (int32_t i = 0; i < 8; ++i) right.Note(i * 96, 90, 0, 72 + i % 3);
  for (int32_t i = 0; i < 4; ++i) left.Note(i * 192, 180, 0, 48);
  f.tracks = {right.Finish(), left.Finish()};
  const std::string in = WriteFile("hands/piano.mid", midifile::WriteMidiFile(f));
  struct Case {
    const char* args;
    const char* want;
  };
  const Case cases[] = {
      {"", "chips: 12 from track 1, channel 1 (Right Hand) and track 2, channel 1 (Left Hand)"},
      {"--hand right", "chips: 8 from track 1, channel 1 (Right Hand), right hand"},
      {"--hand left", "chips: 4 from track 2, channel 1 (Left Hand), left hand"},
  };
  // The runs share one output path, so the second and third also show that an existing script is
  // replaced without an error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = Tool(std::string(c.args) + " " + in + " " + folder + "piano.pms");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(c.want), std::string::npos) << r.out;
  }
  const ToolRun list = Tool("--list " + in);
  EXPECT_NE(list.out.find("hands: right track 1 channel 1, left track 2 channel 1"),
            std::string::npos)
      << list.out;
}

TEST(ImportTool, BadFilesFailWithoutLeavingAScript) {
  const std::string folder = Folder("bad");
  std::vector<uint8_t> good = midifile::WriteMidiFile(Corpus()[0].file);
  // Cutting the end leaves the chunk's stated length larger than the bytes that remain, which is
  // what the message about the chunk reports.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 5);
  std::vector<uint8_t> smpte = good;
  // Index 12 is the high byte of the division: 8 bytes of tag and length, 2 of format and 2 of
  // track count come before it.
  smpte[12] = 0xE7;  // division: -25 frames per second
  // A well-formed file whose one track has a name and no notes. The reader accepts it, so the
  // refusal has to come from the conversion.
  std::vector<uint8_t> noNotes = midifile::WriteMidiFile([] {
    midifile::MidiFile f;
    f.tracks.push_back(TrackBuilder().Name("silence").Finish());
    return f;
  }());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Case cases[] = {
      {"truncated", truncated, "bad MIDI file: chunk of"},
      {"smpte", smpte, "SMPTE time division"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a Standard MIDI File"},
      {"silent", noNotes, "the file has no notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = WriteFile(std::string("bad/") + c.name + ".mid", c.bytes);
    const std::string out = folder + c.name + ".pms";
    const ToolRun r = Tool(in + " " + out);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(out));
  }
  // An existing script stays as it was.
  WriteFile("bad/kept.pms", std::string("#title kept\n#start\n#\n"));
  // Uses the truncated.mid that the loop above wrote.
  EXPECT_EQ(Tool(folder + "truncated.mid " + folder + "kept.pms").exitCode, 1);
  EXPECT_EQ(ReadFile(folder + "kept.pms"), "#title kept\n#start\n#\n");
  // missing.mid was never written, so this is the case of an input that cannot be opened.
  EXPECT_EQ(Tool(folder + "missing.mid " + folder + "missing.pms").exitCode, 1);
  // The prefix "missing.pms" covers both the script and a temporary file named after it.
  EXPECT_EQ(CountFiles(folder, "kept.pms.tmp") + CountFiles(folder, "missing.pms"), 0);
}

TEST(ImportTool, WriteFailureLeavesNoTemporaryFile) {
  const std::string folder = Folder("unwritable");
  WriteFile("unwritable/song.mid", midifile::WriteMidiFile(Corpus()[0].file));
  // The output names a folder that exists: the rename over it fails after the write.
  fs::create_directories(folder + "song.pms");
  const ToolRun r = Tool(folder + "song.mid " + folder + "song.pms");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("cannot write"), std::string::npos) << r.out;
  EXPECT_EQ(CountFiles(folder, "song.pms.tmp"), 0);
}

// Exit code 2 stands for a refused command line, 1 for an import that failed. The inputs named
// here are not created by the test, and a missing input gives 1, so a 2 shows that the arguments
// are checked first. Parts count from 1, channels end at 16 and an octave range must not run
// backwards.
TEST(ImportTool, UsageErrorsExitWith2) {
  for (const char* args :
       {"", "one.mid", "--part 0 a.mid b.pms", "--channel 17 a.mid b.pms",
        "--octaves 5-3 a.mid b.pms", "--bogus a.mid b.pms", "--hand middle a.mid b.pms"}) {
    SCOPED_TRACE(args);
    const ToolRun r = Tool(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("usage: koravi-import"), std::string::npos);
  }
}

// An output path that is the input file, by any name (itself, through "./", a link to it):
// refused before anything is written, the MIDI file untouched.
TEST(ImportTool, RefusesToWriteOverItsInput) {
  const std::string folder = Folder("same");
  const std::string in = folder + "song.mid";
  WriteFile("same/song.mid", midifile::WriteMidiFile(Corpus()[1].file));
  const std::string before = ReadFile(in);
  // create_symlink throws if the link already exists, so this test needs a folder without
  // leftovers from an earlier run. The count at the end needs the same.
  fs::create_symlink(in, folder + "link.pms");
  // Comparing the two path strings would catch the first of these names but not the other two,
  // which reach the same file by a different spelling and through a link.
  for (const std::string& out : {in, folder + "./song.mid", folder + "link.pms"}) {
    SCOPED_TRACE(out);
    const ToolRun r = Tool(in + " " + out);
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("would replace the MIDI file"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(in), before);
  }
  // The two entries are song.mid and the link made above.
  EXPECT_EQ(CountFilesIn(folder), 2);  // no script, no temporary file
}

// Track names with terminal control sequences (clear the screen, set the title, a bell,
// an 8-bit CSI) are printed with those bytes escaped; printable text, Shift-JIS included
// (shown as UTF-8), stays readable.
TEST(ImportTool, NeverPrintsControlCharactersFromTheFile) {
  const std::string folder = Folder("names");
  midifile::MidiFile file = Corpus()[1].file;
  // The literal is split because a \x escape takes in every hex digit that follows: "\x07a" would
  // be read as one character, 0x7a, and "\x9b1" would not fit in a byte. C2 9B is the UTF-8 form
  // of U+009B, the 8-bit CSI.
  const std::string hostile =
      "Pi\x1b[2J\x1b]0;owned\x07"
      "ano\xc2\x9b"
      "1m";
  for (midifile::Track& t : file.tracks)
    for (midifile::Event& e : t.events)
      if (e.kind == midifile::EventKind::kTrackName && e.text == "Piano") e.text = hostile;
  WriteFile("names/names.mid", midifile::WriteMidiFile(file));
  const ToolRun list = Tool("--list " + folder + "names.mid");
  const ToolRun made = Tool(folder + "names.mid " + folder + "names.pms");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  for (const ToolRun* r : {&list, &made}) {
    for (char c : r->out) {
      // Where char is signed, UTF-8 bytes from 0x80 up are negative and would fail the comparison
      // with 0x20. Newline is the one control character below 0x20 that is let through.
      const unsigned char u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 0x20 || c == '\n') << static_cast<int>(u) << "\n" << r->out;
    }
    EXPECT_EQ(r->out.find("\xc2\x9b"), std::string::npos);
    // Expects the escapes as visible text, a backslash followed by x1b, with the printable
    // characters between them unchanged.
    EXPECT_NE(r->out.find("Pi\\x1b[2J\\x1b]0;owned\\x07ano\\xc2\\x9b1m"), std::string::npos)
        << r->out;
  }
}

}  // namespace
}  // namespace koravi::importtest
