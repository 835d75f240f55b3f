/*
 * Builds the lookup over the session's clear records and play history, and the result screen that
 * uses it. The lookup must be stored in the session before the screen is made, because the
 * screen's parts dereference it.
 */
#include "app/record_wiring.h"

#include "screens/result_screen.h"
#include "screens/screen_frame.h"
#include "songs/midi_song.h"

namespace koravi {

std::unique_ptr<SongRecordLookup> MakeClearRecordLookup(GameSession& session) {
  // The date is asked for through the session when needed, not fixed here; the session must
  // outlive the book.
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
                           ctx.services.platform.keyboard(),
                           &ctx.services.platform.text(),
                           &ctx.session.settings};
  // A MIDI song's plays go under the part and hand remembered for it, as the song menu
  // played them.
  const Settings& settings = ctx.session.settings;
  // The song is looked up at call time, so one screen serves whichever song is current; no song
  // gives an empty title and file name.
  return std::make_unique<ResultScreen>(screen, [song = std::move(song), &settings] {
    const SongEntry* entry = song();
    return entry != nullptr ? ResultScreen::Song{entry->title, SongRecordFileName(*entry, settings)}
                            : ResultScreen::Song{};
  });
}

}  // namespace koravi
