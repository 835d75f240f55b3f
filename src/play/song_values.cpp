// Copies the header values a play needs. Kept apart from the MIDI sources: this is the only
// play source that reads SongHeader itself.
#include "play/play_engine.h"
#include "script/song_header.h"

namespace koravi {

SongValues ReadSongValues(const SongHeader& header) {
  SongValues v;
  v.initialBpm = header.bpm;
  v.leadIn = header.blank;
  v.greatRank = header.greatWindow;
  v.greatWindowMs = int64_t{header.greatWindow} * 10;
  v.goodWindowMs = int64_t{header.goodWindow} * 10;
  v.chipCount = header.chipCount < 1 ? 1 : header.chipCount;
  v.greatGain = header.greatGain;
  v.goodGain = header.goodGain;
  v.missLoss = header.missLoss;
  v.lowestOctave = header.lowestOctave;
  v.highestOctave = header.highestOctave;
  v.resetKind = header.resetKind;
  v.title = header.title;
  return v;
}

}  // namespace koravi
