/*
 * Keeps the list of counted plays, ranks titles by how often they occur in it, and converts it to
 * and from the bytes of its file. Loading takes the whole file through decoding into the caller's
 * history; saving prunes, encodes and replaces the file. All of it relies on one order, newest
 * first: adding works at the front, pruning and the capacity limit at the back, and the ranking
 * settles ties by it.
 */
#include "records/play_history.h"

#include <algorithm>
#include <map>

#include "records/day_number.h"
#include "records/record_file.h"

namespace koravi {

using records_internal::ByteReader;
using records_internal::PutI32;
using records_internal::PutZeros;

namespace {

constexpr size_t kHeaderPadding = 20;

// Byte order as unsigned bytes; a prefix sorts before the longer title.
bool TitleLess(const std::string& a, const std::string& b) {
  // Where char is signed, a plain comparison would put a Shift-JIS lead byte such as 0x83 before
  // the ASCII letters.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace

void PlayHistory::Add(const std::string& title, int32_t today) {
  // Titles are C strings in the file: nothing after a 0 byte could be read back.
  entries_.push_front({title.substr(0, title.find('\0')), 0, today});
  // Takes off one entry at most, so a longer list read from the file does not shrink to 256 here:
  // 300 entries become 301, then 300 again.
  if (entries_.size() > static_cast<size_t>(kPlayHistoryCapacity)) entries_.pop_back();
}

void PlayHistory::Prune(int32_t today) {
  // Stops at the first entry that is young enough, so an older date in front of it would stay. On
  // January 10 (9), December 26 (377) is 9 - 360 + 366 = 15 days old and goes; December 27 is 14
  // and stays.
  while (!entries_.empty() && ElapsedDays(today, entries_.back().date) >= kPlayHistoryDays)
    entries_.pop_back();
}

RankingList BuildRanking(const PlayHistory& history) {
  RankingList list;
  for (const PlayHistoryEntry& entry : history.Entries()) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const RankingItem& item) { return item.title == entry.title; });
    if (it != list.end()) {
      ++it->count;
    } else {
      list.push_back({entry.title, 1});
    }
  }
  // Passes repeat until one makes no swap. Plays B, A, A, C, newest first, give B 1, A 2, C 1 and
  // end as A 2, B 1, C 1.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
      if (list[i].count < list[i + 1].count) {
        std::swap(list[i], list[i + 1]);
        swapped = true;
      }
    }
  }
  return list;
}

std::vector<uint8_t> EncodePlayHistory(const PlayHistory& history) {
  std::map<std::string, int32_t, decltype(&TitleLess)> index(&TitleLess);
  for (const PlayHistoryEntry& entry : history.Entries()) index.emplace(entry.title, 0);
  int32_t next = 0;
  // A number is the title's place in the sorted order, so it can be given only once all titles are
  // in: plays b, a, b are written as 1, 0, 1.
  for (auto& [title, number] : index) number = next++;

  std::vector<uint8_t> out;
  PutI32(&out, 1);
  PutI32(&out, static_cast<int32_t>(index.size()));
  PutI32(&out, static_cast<int32_t>(history.Entries().size()));
  PutZeros(&out, kHeaderPadding);
  for (const auto& [title, number] : index) {
    out.insert(out.end(), title.begin(), title.end());
    out.push_back(0);
  }
  for (const PlayHistoryEntry& entry : history.Entries()) {
    PutI32(&out, index.at(entry.title));
    PutI32(&out, entry.flag);
    PutI32(&out, entry.date);
  }
  return out;
}

bool DecodePlayHistory(const uint8_t* data, size_t size, PlayHistory* history, std::string* problem,
                       bool* cut) {
  history->Clear();
  if (cut != nullptr) *cut = false;
  ByteReader in(data, size);
  int32_t version = 0, titleCount = 0, entryCount = 0;
  if (!in.ReadI32(&version) || !in.ReadI32(&titleCount) || !in.ReadI32(&entryCount) ||
      !in.Skip(kHeaderPadding)) {
    *problem = "ends inside its header";
    return false;
  }
  if (titleCount < 0 || entryCount < 0) {
    *problem = "has a negative count in its header";
    return false;
  }
  std::vector<std::string> titles;
  // Nothing is reserved for the count, which may be far too high: each title takes at least its 0
  // byte, so the loop ends with the data.
  for (int32_t i = 0; i < titleCount; ++i) {
    std::string title;
    if (!in.ReadCString(&title)) {
      *problem = "ends inside title " + std::to_string(i + 1) + " of " + std::to_string(titleCount);
      return false;
    }
    if (title.size() > kRecordTitleLength) title.resize(kRecordTitleLength);
    titles.push_back(std::move(title));
  }
  for (int32_t i = 0; i < entryCount; ++i) {
    int32_t titleIndex = 0, flag = 0, date = 0;
    if (!in.ReadI32(&titleIndex) || !in.ReadI32(&flag) || !in.ReadI32(&date)) {
      // The entries before the cut are whole: the player keeps them.
      if (cut != nullptr) *cut = true;
      *problem = "ends inside entry " + std::to_string(i + 1) + " of " + std::to_string(entryCount);
      return false;
    }
    // All three fields are already read, so the next entry still starts in the right place.
    if (titleIndex < 0 || titleIndex >= titleCount) continue;
    history->Append({titles[static_cast<size_t>(titleIndex)], flag, date});
  }
  return true;
}

void LoadPlayHistory(PlayHistory* history, const std::string& path, platform::ErrorLog& log) {
  history->Clear();
  std::vector<uint8_t> bytes;
  switch (records_internal::ReadRecordFile(path, &bytes)) {
    case records_internal::ReadOutcome::kMissing: return;
    case records_internal::ReadOutcome::kUnreadable:
      records_internal::ReportUnusableFile(log, path, "an empty play history", "cannot be read");
      return;
    case records_internal::ReadOutcome::kRead: break;
  }
  std::string problem;
  bool cut = false;
  if (DecodePlayHistory(bytes.data(), bytes.size(), history, &problem, &cut)) return;
  if (cut) {
    records_internal::ReportCutFile(
        log, path, "is damaged: it " + problem,
        std::to_string(history->Entries().size()) + " entries before the cut are kept");
    return;
  }
  records_internal::ReportUnusableFile(log, path, "an empty play history",
                                       "is damaged: it " + problem);
}

bool SavePlayHistory(PlayHistory* history, int32_t today, const std::string& path,
                     platform::ErrorLog& log) {
  // Changes the caller's history, which stays pruned even when the save fails.
  history->Prune(today);
  return records_internal::SaveRecordFile(log, path, EncodePlayHistory(*history));
}

}  // namespace koravi
