// The preview's player: a PlayEngine in VIEW MODE's state (every chip marked played, so
// each sounds for the player), stepped by the caller instead of by a loop of its own. Its
// queue is its own and drops waves; the engine's platform view has a sound device that
// plays nothing, so no wave of the song sounds either.
#include "play/song_preview.h"

#include <utility>

#include "midi/midi_event_queue.h"
#include "play/play_engine.h"

namespace koravi {
namespace {

constexpr uint32_t kControlChange = 0xB0;
constexpr uint32_t kAllNotesOff = 123;
constexpr uint32_t kMidiChannels = 16;

// The waves of a previewed song stay silent: its sound slots are the song menu's to fill.
class SilentSound final : public platform::SoundDevice {
 public:
  bool SetPrimaryFormat(const platform::SoundFormat&) override { return false; }
  platform::SoundFormat PrimaryFormat() const override { return {}; }
  bool Load(int32_t, const uint8_t*, size_t) override { return false; }
  bool IsLoaded(int32_t) const override { return false; }
  void Play(int32_t) override {}
  void StopAll() override {}
  void ReleaseAll() override {}
  void AttachSource(platform::AudioSource*) override {}
  void SetVolumes(int32_t, int32_t) override {}
};

PlayRequest ViewRequest() {
  PlayRequest request;
  request.mode = kModeView;
  request.tempoPercent = 100;
  request.silent = 0;
  return request;
}

}  // namespace

int32_t PreviewStartMs(const CompiledSong& song) {
  for (const ChipEvent* chip : song.Chips())
    if (chip->kind != kChipSecret) return chip->ms;
  return 0;
}

struct SongPreview::Engine {
  Engine(const PreviewParts& parts, const PreviewSong& preview)
      : platform(parts.platform),
        request(ViewRequest()),
        state(std::make_unique<PlayState>()),
        queue(*parts.midiOut, parts.settings),
        context{parts.settings, platform, parts.input, *parts.midiOut, queue,
                preview.header, request,  *state,      drawer},
        play(context, preview.song, ReadSongValues(preview.header), kModeView) {
    platform.Use(silent);
  }

  SilentSound silent;
  platform::Platform platform;
  PlayRequest request;
  std::unique_ptr<PlayState> state;
  PlayDrawer drawer;  // draws nothing
  MidiEventQueue queue;
  PlayContext context;
  PlayEngine play;
};

SongPreview::SongPreview(const PreviewParts& parts, std::shared_ptr<const PreviewSong> song)
    : parts_(parts), song_(std::move(song)) {}

SongPreview::~SongPreview() { Stop(); }

bool SongPreview::Start(int32_t fromMs, int32_t levelPercent) {
  Stop();
  if (!song_ || parts_.midiOut == nullptr || !parts_.settings.midiOutput) return false;
  const SongValues values = ReadSongValues(song_->header);
  if (!BeginPlayOutput(*parts_.midiOut, parts_.settings, values.resetKind)) return false;
  parts_.midiOut->SetExpressionLevel(levelPercent);
  engine_ = std::make_unique<Engine>(parts_, *song_);
  PlayEngine& play = engine_->play;
  play.ResetState();
  play.MarkChipsBefore(song_->song.endTick, kJudgePlayed);
  // The set-up in force at the start, found by tick as VIEW MODE finds it for a position.
  int32_t fromTick = 0;
  for (const SongEvent* e : song_->song.Events()) {
    if (e->ms >= fromMs) break;
    fromTick = e->tick + 1;
  }
  play.ReplaySetupBefore(fromTick);
  previousMs_ = SaturateInt32(int64_t{fromMs} - 1);
  playing_ = true;
  return true;
}

bool SongPreview::Advance(int32_t songMs) {
  if (!playing_) return false;
  if (songMs <= previousMs_) return true;
  if (song_->song.musicTimeMs <= songMs) return false;
  PlayEngine& play = engine_->play;
  play.RunEvents(previousMs_, songMs);
  previousMs_ = songMs;
  play.FlushQueue(play.SoundTick(songMs));
  return true;
}

void SongPreview::SetLevel(int32_t percent) {
  if (playing_) parts_.midiOut->SetExpressionLevel(percent);
}

void SongPreview::Stop() {
  if (!playing_) return;
  playing_ = false;
  MidiOut& out = *parts_.midiOut;
  for (uint32_t ch = 0; ch < kMidiChannels; ++ch)
    out.SendShort(PackShortMessage(kControlChange + ch, kAllNotesOff, 0));
  engine_->queue.Clear();
  out.SetExpressionLevel(100);
  EndPlayOutput(out, parts_.settings);
  engine_.reset();
}

}  // namespace koravi
