// The records as the screens reach them: the song screens' look-up over the clear records
// (opening a song dates its record today), and the result screen of every play, drawn from
// the result image slots and storing into the clear record of the song being played and the
// play history. Both work on the context's records, which the record hooks load and save.
#pragma once
#include <functional>
#include <memory>

#include "play/play.h"
#include "screens/game_context.h"
#include "screens/song_records.h"
#include "songs/song_table.h"

namespace koravi {

std::unique_ptr<SongRecordLookup> MakeClearRecordLookup(GameContext& ctx);

// `song` gives the entry being played (null: none, the result goes to an empty title and
// file name). The screen holds references into `ctx`: it must go before the devices do.
std::unique_ptr<PlayResultScreen> MakeGameResultScreen(GameContext& ctx,
                                                       std::function<const SongEntry*()> song);

}  // namespace koravi
