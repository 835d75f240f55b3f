// The result screen after NORMAL and AUTO PLAY: the play's counts next to the song's stored
// best, counting up from 0 over the first 100 frames with the gauge graph and the judgment
// column growing along; then the banner of the ending (cleared, failed, aborted) and the new
// record mark, and the input that leads back to the song menu (0) or the music select (1).
// On leaving, in any way, a storable play (NORMAL, tempo 100 %, not aborted) goes into the
// song's ClearRecord and the PlayHistory; the records reach the disk only at exit. A play
// that the window's closing cut short (the application is closing when the screen opens)
// shows nothing and counts for nothing.
//
// It draws only from the three result images (result parts, background, labels and digits)
// and reads only what ResultScreenContext hands it, so the game and the headless tools use
// the same screen. The game makes one at start-up from its context (app/record_wiring.cpp)
// that asks for the song chosen in the music select; koravi-play makes its own.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "settings/settings.h"
#include "input/input.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input_devices.h"
#include "platform/plane.h"
#include "play/play.h"
#include "play/play_state.h"
#include "records/clear_records.h"
#include "records/play_history.h"

namespace koravi {

// The outcome of one play as the result screen and the records read it.
struct PlayResult {
  int32_t mode = kModeNormal;
  int32_t tempoPercent = 100;
  int32_t greatCount = 0, goodCount = 0, missCount = 0;
  int32_t maxGreatCombo = 0, maxCombo = 0;
  int32_t score = 0;
  int32_t gauge = 0;  // 0..100000, or kGaugeAborted
  int32_t gaugeHistory[kHistoryLength] = {};
  int32_t judgmentHistory[kHistoryLength] = {};
};

PlayResult MakePlayResult(const PlayState& state, const PlayRequest& request);
inline bool IsCleared(const PlayResult& r) { return r.gauge >= kGaugeClear; }
inline bool IsStorable(const PlayResult& r) {
  return r.mode == kModeNormal && r.tempoPercent == 100 && r.gauge >= 0;
}
// Counts a storable play into the song's record and the history: one history entry, the
// play and clear counts, and the best counts when the score beats the stored best (a tie
// changes nothing of the best, nor lastDate).
void StoreResult(const PlayResult& result, const std::string& title, int32_t today,
                 ClearRecord* record, PlayHistory* history);

struct ResultScreenContext {
  platform::Display& display;
  const platform::Plane& resultObjects;  // graph bands, judgment marks, column frame, banners
  const platform::Plane& resultBack;     // 640 x 480
  const platform::Plane& resultLetters;  // labels and digits, opaque
  InputDevices input;
  const Settings& settings;
  platform::Clock& clock;
  platform::Application& app;
  ClearRecords& clearRecords;
  PlayHistory& playHistory;
  std::function<int32_t()> today;
  // The keyboard behind input.keyboard. The count-up reads no input, and the keyboard's tap
  // latch would otherwise keep a tap made during it until the first read; reading the device
  // once as the count-up ends lets such taps go (keys still down read down).
  platform::KeyboardDevice& keyboardDevice;
};

constexpr int32_t kResultCountUpFrames = 100;
constexpr int32_t kResultToSongMenu = 0;
constexpr int32_t kResultToMusicSelect = 1;

class ResultScreen final : public PlayResultScreen {
 public:
  // The song whose record the result goes into: its title and file name as the song table
  // lists them.
  struct Song {
    std::string title, fileName;
  };
  ResultScreen(ResultScreenContext ctx, std::string title, std::string fileName);
  // A screen made once for every play asks for the song as each result is shown.
  ResultScreen(ResultScreenContext ctx, std::function<Song()> song);
  int32_t ShowResult(const PlayState& state, const PlayRequest& request) override;

  // Called after each presented frame with the count-up frame number (1..100, then 100);
  // the headless tools take their shots here.
  void SetFrameHook(std::function<void(int32_t frame)> hook) { frameHook_ = std::move(hook); }

 private:
  void DropCountUpTaps();
  std::optional<int32_t> ReadInput();
  void Draw(const PlayResult& result, const ClearRecord& best, int32_t frame, bool newRecord);
  void DrawGraphs(const PlayResult& result, int32_t frame);
  void DrawRows(const PlayResult& result, const ClearRecord& best, int32_t frame);
  void DrawNumber(int32_t x, int32_t y, int64_t value);

  ResultScreenContext ctx_;
  std::function<Song()> song_;
  std::function<void(int32_t)> frameHook_;
};

}  // namespace koravi
