#include "app/record_wiring.h"

#include "screens/result_screen.h"
#include "screens/screen_frame.h"

namespace koravi {

std::unique_ptr<SongRecordLookup> MakeClearRecordLookup(GameContext& ctx) {
  return std::make_unique<ClearRecordBook>(ctx.clearRecords, ctx.playHistory,
                                           [&ctx] { return ctx.today(); });
}

std::unique_ptr<PlayResultScreen> MakeGameResultScreen(GameContext& ctx,
                                                       std::function<const SongEntry*()> song) {
  ResultScreenParts screen{FramePartsOf(ctx),
                           ctx.images[kImageResultObject],
                           ctx.images[kImageResultBack],
                           ctx.images[kImageResultLetters],
                           *ctx.songRecords,
                           ctx.platform.keyboard()};
  return std::make_unique<ResultScreen>(screen, [song = std::move(song)] {
    const SongEntry* entry = song();
    return entry != nullptr ? ResultScreen::Song{entry->title, entry->fileName}
                            : ResultScreen::Song{};
  });
}

}  // namespace koravi
