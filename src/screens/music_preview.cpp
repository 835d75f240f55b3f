/*
 * Plays a stretch of the song under the cursor once the cursor has stood still. Follow starts the
 * rest, Update turns its end into Begin and then moves the player and its level along, and End
 * closes a running player on the way to the next phase. `since_` dates the rest while waiting and
 * the playing afterwards, so both starts set it anew.
 */
#include "screens/music_preview.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "midi/midi_out.h"

namespace koravi {

int32_t PreviewLevel(const PreviewTiming& timing, int64_t ms) {
  if (ms < 0 || ms >= timing.lengthMs) return 0;
  int64_t level = timing.softPercent;
  // With the default timing, 500 ms in gives 60 * 500 / 1000 = 30, cut to 28 by the steps of 4;
  // 1000 ms before the end gives the same.
  if (timing.fadeInMs > 0 && ms < timing.fadeInMs) level = level * ms / timing.fadeInMs;
  const int64_t left = timing.lengthMs - ms;
  if (timing.fadeOutMs > 0 && left < timing.fadeOutMs)
    level = std::min(level, timing.softPercent * left / timing.fadeOutMs);
  const int64_t step = std::max(timing.levelStep, 1);
  return static_cast<int32_t>(level / step * step);
}

PreviewParts PreviewPartsOf(GameContext& ctx) {
  GameServices& s = ctx.services;
  return PreviewParts{ctx.session.settings, s.platform, s.Inputs(), s.midiOut.get()};
}

MusicPreview::MusicPreview(const platform::Clock& clock, const PreviewParts& parts,
                           SongSource source, PreviewTiming timing)
    : clock_(clock), parts_(parts), source_(std::move(source)), timing_(timing) {}

MusicPreview::~MusicPreview() { Stop(); }

bool MusicPreview::Allowed() const {
  const Settings& s = parts_.settings;
  return s.musicPreview && s.midiOutput && s.musicVolume > 0 && parts_.midiOut != nullptr;
}

void MusicPreview::Follow(const void* song) {
  if (song == song_) return;
  song_ = song;
  End(PreviewPhase::kWaiting);
  since_ = clock_.NowMs();
}

void MusicPreview::Update() {
  const int64_t elapsed = clock_.NowMs() - since_;
  if (phase_ == PreviewPhase::kWaiting && elapsed >= timing_.restMs) {
    Begin();
    return;
  }
  if (phase_ != PreviewPhase::kPlaying) return;
  if (elapsed >= timing_.lengthMs ||
      !player_->Advance(static_cast<int32_t>(std::min<int64_t>(startMs_ + elapsed, INT32_MAX)))) {
    End(PreviewPhase::kIdle);
    return;
  }
  const int32_t level = PreviewLevel(timing_, elapsed);
  if (level != level_) player_->SetLevel(level);
  level_ = level;
}

int64_t MusicPreview::MsUntilUpdate() const {
  switch (phase_) {
    case PreviewPhase::kWaiting:
      return std::max<int64_t>(since_ + timing_.restMs - clock_.NowMs(), 0);
    case PreviewPhase::kPlaying: return kPlayingStepMs;
    case PreviewPhase::kIdle: break;
  }
  return INT64_MAX;
}

// The rest is over: the song plays from its first chip, or nothing happens until the cursor
// moves on.
void MusicPreview::Begin() {
  // Idle comes first: a preview that is off, has no song or fails to start stays silent instead of
  // being tried again at the next Update.
  phase_ = PreviewPhase::kIdle;
  if (!Allowed()) return;
  std::shared_ptr<const PreviewSong> song = source_ ? source_() : nullptr;
  if (!song || song->header.hasErrors) return;
  startMs_ = PreviewStartMs(song->song);
  level_ = PreviewLevel(timing_, 0);
  player_ = std::make_unique<SongPreview>(parts_, std::move(song));
  if (!player_->Start(startMs_, level_)) {
    player_.reset();
    return;
  }
  // Taken after the song was fetched and started, so the time this took is not cut from the
  // preview.
  since_ = clock_.NowMs();
  phase_ = PreviewPhase::kPlaying;
  player_->Advance(startMs_);  // what lies on the first chip sounds now
}

void MusicPreview::End(PreviewPhase next) {
  if (player_) player_->Stop();
  player_.reset();
  phase_ = next;
}

void MusicPreview::Stop() {
  End(PreviewPhase::kIdle);
  // With the song forgotten, following the same one again starts a new rest.
  song_ = nullptr;
}

}  // namespace koravi
