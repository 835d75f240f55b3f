// The record files on disk: a missing file is silent, a damaged one starts empty with one
// ErrorLog line and is kept aside, a save that fails is one ErrorLog line and keeps the old
// file, and what is saved loads back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/error_log.h"
#include "records/clear_records.h"
#include "records/day_number.h"
#include "records/play_history.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;

class RecordFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const char* name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::vector<std::string> LogLines() const {
    std::ifstream in(log_.Path());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static bool IsClearFile(const char* name) { return std::string(name) == "clear.dat"; }
  struct Loaded {
    ClearRecords records;
    PlayHistory history;
    std::vector<std::string> lines;  // what the load wrote to the log
  };
  // `bytes` as the file `name` (clear.dat or ranking.dat), read by its loader with a log of
  // its own.
  Loaded LoadAfresh(const char* name, const std::string& bytes) {
    fs::remove(log_.Path());
    const std::string path = PathOf(name);
    Write(path, bytes);
    Loaded loaded;
    if (IsClearFile(name)) {
      LoadClearRecords(&loaded.records, path, log_);
    } else {
      LoadPlayHistory(&loaded.history, path, log_);
    }
    loaded.lines = LogLines();
    return loaded;
  }

  const fs::path dir_ =
      fs::temp_directory_path() / ("koravi-records-" + std::to_string(::getpid()));
  platform::ErrorLog log_{(dir_ / "ErrorLog.txt").string()};
};

TEST_F(RecordFilesTest, MissingFilesGiveEmptyRecordsWithoutALogLine) {
  ClearRecords records;
  records.FindOrCreate("a", "b");
  records.reserved[1] = 5;
  LoadClearRecords(&records, PathOf("clear.dat"), log_);
  EXPECT_TRUE(records.records.empty());
  EXPECT_EQ(records.reserved[1], 0);
  PlayHistory history;
  history.Add("a", 0);
  LoadPlayHistory(&history, PathOf("ranking.dat"), log_);
  EXPECT_TRUE(history.Entries().empty());
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(RecordFilesTest, SavedRecordsLoadBack) {
  const int32_t today = DayNumber(7, 1);
  ClearRecords records;
  records.reserved[2] = 77;
  ClearRecord& r = records.FindOrCreate("Title", "song.pms");
  r.playCount = 4;
  r.bestScore = 912345;
  r.lastDate = today;
  ASSERT_TRUE(SaveClearRecords(records, today, PathOf("clear.dat"), log_));
  PlayHistory history;
  history.Add("Title", DayNumber(6, 10));  // 21 days: pruned by the save
  history.Add("Title", today);
  ASSERT_TRUE(SavePlayHistory(&history, today, PathOf("ranking.dat"), log_));
  EXPECT_EQ(history.Entries().size(), 1u);

  ClearRecords loaded;
  LoadClearRecords(&loaded, PathOf("clear.dat"), log_);
  ASSERT_NE(loaded.Find("Title", "song.pms"), nullptr);
  EXPECT_EQ(loaded.Find("Title", "song.pms")->bestScore, 912345);
  EXPECT_EQ(loaded.reserved[2], 77);
  PlayHistory loadedHistory;
  LoadPlayHistory(&loadedHistory, PathOf("ranking.dat"), log_);
  ASSERT_EQ(loadedHistory.Entries().size(), 1u);
  EXPECT_EQ(loadedHistory.Entries()[0].date, today);
}

// Damaged: the game starts empty, the log has one line naming the file and the fault, and
// the file itself is moved aside so the save at exit does not destroy it.
TEST_F(RecordFilesTest, DamagedFilesStartEmptyWithOneLogLineAndAreKeptAside) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;
  };
  const Case cases[] = {
      {"clear.dat", std::string(100, '\0'), "clear.dat is damaged: it ends inside its header"},
      {"ranking.dat", std::string("\1\0\0\0\1\0\0\0\0\0\0\0", 12) + std::string(20, '\0') + "ab",
       "ranking.dat is damaged: it ends inside title 1 of 1"},
      {"ranking.dat", std::string(10, '\0'), "ranking.dat is damaged: it ends inside its header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    const std::string path = PathOf(c.name);
    const Loaded loaded = LoadAfresh(c.name, c.bytes);
    EXPECT_TRUE(loaded.records.records.empty());
    EXPECT_TRUE(loaded.history.Entries().empty());
    ASSERT_EQ(loaded.lines.size(), 1u);
    const std::string& line = loaded.lines[0];
    EXPECT_NE(line.find((dir_ / c.problem).string()), std::string::npos) << line;
    EXPECT_NE(line.find("the game starts with"), std::string::npos) << line;
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Read(path + ".damaged"), c.bytes);
  }
}

// Cut inside its records (the count says more than the file holds): the whole records before
// the cut are used, the log says how many, and a copy of the file is kept aside while the
// file itself stays, so that neither the save at exit nor a start without Score Save loses
// what was read.
TEST_F(RecordFilesTest, ACutFileKeepsTheRecordsBeforeTheCut) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* line;
    size_t kept;
  };
  std::string clear = std::string("\1\0\0\0\3\0\0\0", 8) + std::string(152, '\0');
  for (uint32_t title : {1u, 2u}) {
    std::string record(64, '\0');
    record[0] = static_cast<char>(title);
    clear += record;
  }
  clear += std::string(10, '\0');  // record 3 of 3 is cut
  const std::string ranking = std::string("\1\0\0\0\1\0\0\0\3\0\0\0", 12) + std::string(20, '\0') +
                              std::string("ab\0", 3) + std::string(12, '\0') + std::string(5, '\0');
  const Case cases[] = {
      {"clear.dat", clear,
       "clear.dat is damaged: it ends inside record 3 of 3; the 2 records before the cut are kept "
       "(a copy of the file is kept as ",
       2},
      {"ranking.dat", ranking,
       "ranking.dat is damaged: it ends inside entry 2 of 3; the 1 entries before the cut are kept "
       "(a copy of the file is kept as ",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf(c.name);
    const Loaded loaded = LoadAfresh(c.name, c.bytes);
    EXPECT_EQ(IsClearFile(c.name) ? loaded.records.records.size() : loaded.history.Entries().size(),
              c.kept);
    ASSERT_EQ(loaded.lines.size(), 1u);
    EXPECT_NE(loaded.lines[0].find((dir_ / c.line).string()), std::string::npos) << loaded.lines[0];
    EXPECT_EQ(Read(path), c.bytes);
    EXPECT_EQ(Read(path + ".damaged"), c.bytes);
  }
}

// Present but not readable (here: a folder in its place): started empty, one line, and moved
// aside, so the save at exit does not replace what may still be the player's records.
TEST_F(RecordFilesTest, AnUnreadableFileIsKeptAsideToo) {
  fs::create_directories(dir_ / "clear.dat" / "inside");
  ClearRecords records;
  LoadClearRecords(&records, PathOf("clear.dat"), log_);
  EXPECT_TRUE(records.records.empty());
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(PathOf("clear.dat") + " cannot be read; the game starts with no clear "
                                                "records (the file is kept as "),
            std::string::npos)
      << lines[0];
  EXPECT_TRUE(fs::exists(dir_ / "clear.dat.damaged" / "inside"));
  EXPECT_TRUE(SaveClearRecords(records, 0, PathOf("clear.dat"), log_));
}

// A folder the save cannot write to: one log line each, false, and no crash.
TEST_F(RecordFilesTest, AFailedSaveIsOneLogLine) {
  const std::string clear = (dir_ / "gone" / "clear.dat").string();
  const std::string ranking = (dir_ / "gone" / "ranking.dat").string();
  ClearRecords records;
  PlayHistory history;
  EXPECT_FALSE(SaveClearRecords(records, 0, clear, log_));
  EXPECT_FALSE(SavePlayHistory(&history, 0, ranking, log_));
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(clear + " cannot be saved (create: "), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(ranking + " cannot be saved (create: "), std::string::npos);
}

}  // namespace
}  // namespace koravi
