// The play history behind the ranking: one entry per play that counted for the records
// (title and day), newest first, at most 256 added entries, kept in ranking.dat.
//
// ranking.dat, little-endian: int32 1, int32 N titles, int32 M entries, 20 zero bytes; the N
// distinct titles in ascending byte order, each ending in a 0 byte; then M entries newest
// first, each int32 title index, int32 flag, int32 date.
//
// Entries are pruned (15 days and older dropped) only when the history is saved, so old
// entries read at start-up still count on the ranking screen until the game exits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace koravi::platform {
class ErrorLog;
}

namespace koravi {

constexpr int32_t kPlayHistoryCapacity = 256;
constexpr int32_t kPlayHistoryDays = 15;  // entries this old or older are pruned
constexpr size_t kRecordTitleLength = 127;

struct PlayHistoryEntry {
  std::string title;  // Shift-JIS, as the song table lists it; may be empty
  int32_t flag = 0;   // 0 from the game; kept as read
  int32_t date = 0;   // day number
};

class PlayHistory {
 public:
  // Records one play at the front; past 256 entries the oldest one goes.
  void Add(const std::string& title, int32_t today);
  // Drops entries from the back while they are 15 or more days old.
  void Prune(int32_t today);
  void Clear() { entries_.clear(); }
  // Appends at the back, as read from the file (no limit, no pruning).
  void Append(PlayHistoryEntry entry) { entries_.push_back(std::move(entry)); }
  const std::deque<PlayHistoryEntry>& Entries() const { return entries_; }

 private:
  std::deque<PlayHistoryEntry> entries_;
};

struct RankingItem {
  std::string title;
  int32_t count = 0;
};
using RankingList = std::vector<RankingItem>;

// Titles by number of plays, most played first; equal counts keep the order of their most
// recent play (neighbour-swapping passes, which never reorder equal counts).
RankingList BuildRanking(const PlayHistory& history);

// The file's bytes for the history as it is (the caller prunes first).
std::vector<uint8_t> EncodePlayHistory(const PlayHistory& history);
// Fills `history` from a file's bytes. A file that ends inside the header or a title, or that
// gives a negative count, is damaged: false, `history` empty and `*problem` says where. One
// that ends inside an entry is cut: false as well, with `*cut` set and the entries before
// the cut kept. Entries with a title index outside the title list are skipped and titles are
// cut to 127 bytes; neither makes the file damaged.
bool DecodePlayHistory(const uint8_t* data, size_t size, PlayHistory* history, std::string* problem,
                       bool* cut = nullptr);

// Start-up: the history from `path`. A missing file gives an empty history; a damaged or
// unreadable one an empty history and one ErrorLog line, and is kept beside as
// "<path>.damaged". A cut one gives the entries before the cut and one ErrorLog line saying
// how many; a copy of it is kept as "<path>.damaged" and the file stays in place.
void LoadPlayHistory(PlayHistory* history, const std::string& path, platform::ErrorLog& log);
// Exit: prune with `today`, then replace the file; a failure is one ErrorLog line and leaves
// the old file as it was.
bool SavePlayHistory(PlayHistory* history, int32_t today, const std::string& path,
                     platform::ErrorLog& log);

constexpr const char* kRankingFile = "ranking.dat";

}  // namespace koravi
