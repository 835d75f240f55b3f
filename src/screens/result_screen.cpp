// The result screen's flow: the count-up without input, the input rules once it is done,
// and the storing on the way out. The drawing is in result_screen_draw.cpp.
#include "screens/result_screen.h"

#include "platform/input_devices.h"

namespace koravi {
namespace {

constexpr int32_t kHighestMidiNote = 126;  // notes 0..126 leave; 127 is not a note here

constexpr uint8_t kOfferKey = 0x18;  // O

}  // namespace

std::optional<int32_t> SuggestedInputOffset(const HitErrorSummary& errors, int32_t inputOffset) {
  if (errors.count < kMinGoodTaps) return std::nullopt;
  if (errors.median >= -kOffsetHintMs && errors.median <= kOffsetHintMs) return std::nullopt;
  const int32_t next = ClampOffset(int64_t{inputOffset} - errors.median);
  if (next == inputOffset) return std::nullopt;
  return next;
}

ResultScreen::ResultScreen(ResultScreenParts parts, std::string title, std::string fileName)
    : ResultScreen(std::move(parts),
                   [song = Song{std::move(title), std::move(fileName)}] { return song; }) {}

ResultScreen::ResultScreen(ResultScreenParts parts, std::function<Song()> song)
    : parts_(std::move(parts)), song_(std::move(song)) {}

void ResultScreen::DropCountUpTaps() {
  uint8_t scratch[256];
  parts_.keyboardDevice.Read(scratch);
}

// Devices that cannot be read this frame are skipped; the first rule that applies wins.
std::optional<AfterResult> ResultScreen::ReadInput() {
  InputDevices& in = parts_.frame.input;
  const Settings& settings = parts_.frame.settings;
  if (settings.midiInput && in.midi.Update() == 0) {
    for (int32_t note = 0; note <= kHighestMidiNote; ++note) {
      if (in.midi.IsPush(note)) return AfterResult::kSongMenu;
    }
  }
  if (settings.kmController) {
    for (KmController* km : {&in.km1, &in.km2}) {
      if (!km->IsOpened() || km->Update() != 0) continue;
      if (km->IsPush(km->StartCode())) return AfterResult::kSongMenu;
      if (km->IsPush(km->SelectCode())) return AfterResult::kMusicSelect;
    }
  }
  if (in.keyboard.Update() == 0) {
    namespace dik = platform::dik;
    if (offer_ && in.keyboard.IsPush(kOfferKey)) {
      parts_.adjustable->inputOffset = *offer_;
      offer_.reset();
      offerTaken_ = true;
    }
    if (in.keyboard.IsRepeat(dik::kReturn)) return AfterResult::kSongMenu;
    if (in.keyboard.IsRepeat(dik::kSpace)) return AfterResult::kSongMenu;
    if (in.keyboard.IsRepeat(dik::kEscape)) return AfterResult::kMusicSelect;
  }
  return std::nullopt;
}

AfterResult ResultScreen::ShowResult(const PlayState& state, const PlayRequest& request) {
  // Already closing: the window closed during the play, which stopped short of its end. Such
  // a play is not a result; counting it could even count a clear the song never reached.
  if (!parts_.frame.app.IsRunning()) return AfterResult::kSongMenu;
  const PlayResult result = MakePlayResult(state, request);
  const Song song = song_();
  const SongRecordCounts best = parts_.records.FindOrCreate(song.title, song.fileName);
  const bool newRecord = IsStorable(result) && result.score > best.bestScore;
  offer_.reset();
  offerTaken_ = false;
  if (parts_.adjustable != nullptr && result.mode == kModeNormal)
    offer_ = SuggestedInputOffset(result.hitErrors, parts_.adjustable->inputOffset);
  ScreenFrame frame(parts_.frame);
  int32_t count = 0;
  // A window closed here leaves for the song menu, and the play still counts.
  AfterResult answer = AfterResult::kSongMenu;
  while (frame.Pump()) {
    if (count < kResultCountUpFrames) {
      if (++count == kResultCountUpFrames) DropCountUpTaps();
    } else if (const std::optional<AfterResult> leave = ReadInput()) {
      answer = *leave;
      break;
    }
    Draw(result, best, count, newRecord);
    // The count-up moves a step every frame: its frames are all presented.
    if (count < kResultCountUpFrames) {
      frame.End();
    } else {
      frame.Show();
    }
    if (frameHook_) frameHook_(count);
  }
  if (IsStorable(result)) parts_.records.Store(result, song.title, song.fileName);
  return answer;
}

}  // namespace koravi
