// The records as the screens reach them: one look-up over the context's clear records and
// play history (opening a song dates its record today), used by the song screens and by the
// result screen of every play, which is drawn from the result image slots and stores into
// the record of the song being played. The record hooks load and save those records.
#pragma once
#include <functional>
#include <memory>

#include "play/play.h"
#include "screens/game_context.h"
#include "screens/song_records.h"
#include "songs/song_table.h"

namespace koravi {

std::unique_ptr<SongRecordLookup> MakeClearRecordLookup(GameSession& session);

// `song` gives the entry being played (null: none, the result goes to an empty title and
// file name). The screen holds references into `ctx`, its record look-up among them: it
// must go before the devices and the look-up do.
std::unique_ptr<PlayResultScreen> MakeGameResultScreen(GameContext& ctx,
                                                       std::function<const SongEntry*()> song);

}  // namespace koravi
