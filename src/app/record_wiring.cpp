#include "app/record_wiring.h"

#include "screens/result_screen.h"
#include "screens/screen_frame.h"

namespace koravi {

std::unique_ptr<SongRecordLookup> MakeClearRecordLookup(GameSession& session) {
  return std::make_unique<ClearRecordBook>(session.clearRecords, session.playHistory,
                                           [&session] { return session.today(); });
}

std::unique_ptr<PlayResultScreen> MakeGameResultScreen(GameContext& ctx,
                                                       std::function<const SongEntry*()> song) {
  ResultScreenParts screen{FramePartsOf(ctx),
                           ctx.assets.images[kImageResultObject],
                           ctx.assets.images[kImageResultBack],
                           ctx.assets.images[kImageResultLetters],
                           *ctx.session.songRecords,
                           ctx.services.platform.keyboard()};
  return std::make_unique<ResultScreen>(screen, [song = std::move(song)] {
    const SongEntry* entry = song();
    return entry != nullptr ? ResultScreen::Song{entry->title, entry->fileName}
                            : ResultScreen::Song{};
  });
}

}  // namespace koravi
