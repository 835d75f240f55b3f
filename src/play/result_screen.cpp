// The result screen's flow: the count-up without input, the input rules once it is done,
// and the storing on the way out. The drawing is in result_screen_draw.cpp.
#include "play/result_screen.h"

#include <algorithm>
#include <limits>

#include "platform/input_devices.h"

namespace koravi {
namespace {

constexpr int32_t kHighestMidiNote = 126;  // notes 0..126 leave; 127 is not a note here

// Counts read from clear.dat may be anything; one at the top of the range stays there.
void CountOne(int32_t* count) {
  if (*count < std::numeric_limits<int32_t>::max()) ++*count;
}

}  // namespace

PlayResult MakePlayResult(const PlayState& state, const PlayRequest& request) {
  PlayResult r;
  r.mode = request.mode;
  r.tempoPercent = request.tempoPercent;
  r.greatCount = state.greatCount;
  r.goodCount = state.goodCount;
  r.missCount = state.missCount;
  r.maxGreatCombo = state.maxGreatCombo;
  r.maxCombo = state.maxCombo;
  r.score = state.score;
  r.gauge = state.gauge;
  std::copy(std::begin(state.gaugeHistory), std::end(state.gaugeHistory), r.gaugeHistory);
  std::copy(std::begin(state.judgmentHistory), std::end(state.judgmentHistory), r.judgmentHistory);
  return r;
}

void StoreResult(const PlayResult& result, const std::string& title, int32_t today,
                 ClearRecord* record, PlayHistory* history) {
  history->Add(title, today);
  CountOne(&record->playCount);
  if (IsCleared(result)) CountOne(&record->clearCount);
  if (result.score > record->bestScore) {
    record->lastDate = today;
    record->bestScore = result.score;
    record->bestGreat = result.greatCount;
    record->bestGood = result.goodCount;
    record->bestMiss = result.missCount;
    record->bestMaxCombo = result.maxCombo;
    record->bestMaxGreatCombo = result.maxGreatCombo;
  }
}

ResultScreen::ResultScreen(ResultScreenContext ctx, std::string title, std::string fileName)
    : ResultScreen(std::move(ctx),
                   [song = Song{std::move(title), std::move(fileName)}] { return song; }) {}

ResultScreen::ResultScreen(ResultScreenContext ctx, std::function<Song()> song)
    : ctx_(std::move(ctx)), song_(std::move(song)) {}

void ResultScreen::DropCountUpTaps() {
  uint8_t scratch[256];
  ctx_.keyboardDevice.Read(scratch);
}

// Devices that cannot be read this frame are skipped; the first rule that applies wins.
std::optional<int32_t> ResultScreen::ReadInput() {
  InputDevices& in = ctx_.input;
  if (ctx_.settings.midiInput == 1 && in.midi.Update() == 0) {
    for (int32_t note = 0; note <= kHighestMidiNote; ++note) {
      if (in.midi.IsPush(note)) return kResultToSongMenu;
    }
  }
  if (ctx_.settings.kmController == 1) {
    for (KmController* km : {&in.km1, &in.km2}) {
      if (!km->IsOpened() || km->Update() != 0) continue;
      if (km->IsPush(km->StartCode())) return kResultToSongMenu;
      if (km->IsPush(km->SelectCode())) return kResultToMusicSelect;
    }
  }
  if (in.keyboard.Update() == 0) {
    namespace dik = platform::dik;
    if (in.keyboard.IsRepeat(dik::kReturn)) return kResultToSongMenu;
    if (in.keyboard.IsRepeat(dik::kSpace)) return kResultToSongMenu;
    if (in.keyboard.IsRepeat(dik::kEscape)) return kResultToMusicSelect;
  }
  return std::nullopt;
}

int32_t ResultScreen::ShowResult(const PlayState& state, const PlayRequest& request) {
  // Already closing: the window closed during the play, which stopped short of its end. Such
  // a play is not a result; counting it could even count a clear the song never reached.
  if (!ctx_.app.IsRunning()) return kResultToSongMenu;
  const PlayResult result = MakePlayResult(state, request);
  const Song song = song_();
  ClearRecord& record = ctx_.clearRecords.FindOrCreate(song.title, song.fileName);
  const ClearRecord shownBest = record;
  const bool newRecord = IsStorable(result) && result.score > record.bestScore;
  int32_t frame = 0;
  int32_t answer = kResultToSongMenu;
  for (;;) {
    if (frame < kResultCountUpFrames) {
      if (++frame == kResultCountUpFrames) DropCountUpTaps();
    } else if (const std::optional<int32_t> leave = ReadInput()) {
      answer = *leave;
      break;
    }
    Draw(result, shownBest, frame, newRecord);
    ctx_.display.Present();
    if (frameHook_) frameHook_(frame);
    if (ctx_.settings.sleep != 0) ctx_.clock.SleepMs(ctx_.settings.sleep);
    if (!ctx_.app.PumpMessages()) break;  // closed here: back with 0, the play still counts
  }
  if (IsStorable(result)) StoreResult(result, song.title, ctx_.today(), &record, &ctx_.playHistory);
  return answer;
}

}  // namespace koravi
