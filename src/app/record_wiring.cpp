/*
 * Gives the screens their access to the clear records and play history held in GameContext. The
 * look-up turns a found or newly created record into a separate set of counts, so its callers
 * never touch the record itself. The result screen is built from the context's devices, image
 * slots and records, plus two callables it can ask for the date and the song. Both objects refer
 * back to the context, which must outlive them.
 */
#include "app/record_wiring.h"

#include "play/result_screen.h"
#include "records/clear_records.h"

namespace koravi {
namespace {

SongRecordCounts CountsOf(const ClearRecord& r) {
  SongRecordCounts c;
  c.playCount = r.playCount;
  c.clearCount = r.clearCount;
  c.bestGreat = r.bestGreat;
  c.bestGood = r.bestGood;
  c.bestMiss = r.bestMiss;
  c.bestScore = r.bestScore;
  return c;
}

class ClearRecordLookup final : public SongRecordLookup {
 public:
  explicit ClearRecordLookup(GameContext& ctx) : ctx_(ctx) {}
  std::optional<SongRecordCounts> Find(const std::string& title,
                                       const std::string& fileName) override {
    // A song without a record gives an empty optional and leaves the records unchanged, unlike
    // Open.
    const ClearRecord* r = ctx_.clearRecords.Find(title, fileName);
    if (r == nullptr) return std::nullopt;
    return CountsOf(*r);
  }
  SongRecordCounts Open(const std::string& title, const std::string& fileName) override {
    ClearRecord& r = ctx_.clearRecords.FindOrCreate(title, fileName);
    r.lastDate = ctx_.today();
    return CountsOf(r);
  }

 private:
  GameContext& ctx_;
};

}  // namespace

std::unique_ptr<SongRecordLookup> MakeClearRecordLookup(GameContext& ctx) {
  return std::make_unique<ClearRecordLookup>(ctx);
}

std::unique_ptr<PlayResultScreen> MakeGameResultScreen(GameContext& ctx,
                                                       std::function<const SongEntry*()> song) {
  platform::Platform& p = ctx.platform;
  ResultScreenContext screen{p.display(),
                             ctx.images[kImageResultObject],
                             ctx.images[kImageResultBack],
                             ctx.images[kImageResultLetters],
                             ctx.Inputs(),
                             ctx.settings,
                             p.clock(),
                             p.app(),
                             ctx.clearRecords,
                             ctx.playHistory,
                             [&ctx] { return ctx.today(); },
                             p.keyboard()};
  // The screen gets the callable, not an entry, so the song is looked up when the screen asks and
  // a null entry becomes an empty Song.
  return std::make_unique<ResultScreen>(screen, [song = std::move(song)] {
    const SongEntry* entry = song();
    return entry != nullptr ? ResultScreen::Song{entry->title, entry->fileName}
                            : ResultScreen::Song{};
  });
}

}  // namespace koravi
