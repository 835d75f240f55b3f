// clear.dat and ranking.dat readers under hostile bytes: any input either loads or is refused
// as damaged, stays within the input, and what loads saves and loads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "records/clear_records.h"
#include "records/day_number.h"
#include "records/play_history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace koravi;
  std::string problem;
  ClearRecords records;
  if (DecodeClearRecords(data, size, &records, &problem)) {
    const std::vector<uint8_t> saved = EncodeClearRecords(records, DayNumber(6, 1));
    ClearRecords again;
    if (!DecodeClearRecords(saved.data(), saved.size(), &again, &problem)) std::abort();
    if (EncodeClearRecords(again, DayNumber(6, 1)) != saved) std::abort();
  }
  PlayHistory history;
  if (DecodePlayHistory(data, size, &history, &problem)) {
    BuildRanking(history);
    const std::vector<uint8_t> saved = EncodePlayHistory(history);
    PlayHistory again;
    if (!DecodePlayHistory(saved.data(), saved.size(), &again, &problem)) std::abort();
    if (EncodePlayHistory(again) != saved) std::abort();
    history.Prune(DayNumber(1, 1));
  }
  return 0;
}
