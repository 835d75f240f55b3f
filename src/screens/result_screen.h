// The result screen after NORMAL and AUTO PLAY: the play's counts next to the song's stored
// best, counting up from 0 over the first 100 frames with the gauge graph and the judgment
// column growing along; then the banner of the ending (cleared, failed, aborted) and the new
// record mark, and the input that leads back to the song menu or the music select. In the
// free strip right of the heading, the play's hit errors: a histogram across the GOOD window,
// median, spread, early and late presses, and, when the median is well off, the offer of an
// input offset that cancels it (the O key; never taken without it).
// On leaving, in any way, a storable play (NORMAL, tempo 100 %, not aborted) goes into the
// song's clear record and the play history through the same record look-up the song screens
// use; the records reach the disk only at exit. A play that the window's closing cut short
// (the application is closing when the screen opens) shows nothing and counts for nothing.
//
// It runs the shared screen frame and draws only from the three result images (result
// parts, background, labels and digits), reading only what ResultScreenParts hands it, so
// the game and the headless tools use the same screen. The game makes one at start-up from
// its context (app/record_wiring.cpp) that asks for the song chosen in the music select;
// koravi-play makes its own.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/input_devices.h"
#include "platform/plane.h"
#include "platform/text.h"
#include "play/play.h"
#include "play/play_result.h"
#include "play/play_state.h"
#include "screens/screen_frame.h"
#include "screens/song_records.h"

namespace koravi {

struct ResultScreenParts {
  FrameParts frame;
  const platform::Plane& resultObjects;  // graph bands, judgment marks, column frame, banners
  const platform::Plane& resultBack;     // 640 x 480
  const platform::Plane& resultLetters;  // labels and digits, opaque
  SongRecordLookup& records;
  // The keyboard behind frame.input.keyboard. The count-up reads no input, and the
  // keyboard's tap latch would otherwise keep a tap made during it until the first read;
  // reading the device once as the count-up ends lets such taps go (keys still down read
  // down).
  platform::KeyboardDevice& keyboardDevice;
  // The line that says why a play is not stored and the hit-error panel's numbers; null:
  // both are left out (the histogram is still drawn).
  platform::TextRenderer* text = nullptr;
  // The settings whose input offset the screen may move when the player accepts its offer;
  // null: no offer.
  Settings* adjustable = nullptr;
};

// The input offset a play's median error suggests (the current one moved against it), or
// nothing when the median is within kOffsetHintMs or fewer than kMinGoodTaps presses were
// judged.
std::optional<int32_t> SuggestedInputOffset(const HitErrorSummary& errors, int32_t inputOffset);

constexpr int32_t kResultCountUpFrames = 100;

class ResultScreen final : public PlayResultScreen {
 public:
  // The song whose record the result goes into: its title and file name as the song table
  // lists them.
  struct Song {
    std::string title, fileName;
  };
  ResultScreen(ResultScreenParts parts, std::string title, std::string fileName);
  // A screen made once for every play asks for the song as each result is shown.
  ResultScreen(ResultScreenParts parts, std::function<Song()> song);
  AfterResult ShowResult(const PlayState& state, const PlayRequest& request) override;

  // Called after each presented frame with the count-up frame number (1..100, then 100);
  // the headless tools take their shots here.
  void SetFrameHook(std::function<void(int32_t frame)> hook) { frameHook_ = std::move(hook); }

 private:
  void DropCountUpTaps();
  std::optional<AfterResult> ReadInput();
  void Draw(const PlayResult& result, const SongRecordCounts& best, int32_t frame, bool newRecord);
  void DrawGraphs(const PlayResult& result, int32_t frame);
  void DrawRows(const PlayResult& result, const SongRecordCounts& best, int32_t frame);
  void DrawNumber(int32_t x, int32_t y, int64_t value);
  void DrawNotStored(const std::string& reason);
  void DrawHitErrors(const HitErrorSummary& errors, int32_t frame);
  void DrawHitText(const HitErrorSummary& errors);
  platform::Plane& Back() { return parts_.frame.display.BackBuffer(); }

  ResultScreenParts parts_;
  std::function<Song()> song_;
  std::function<void(int32_t)> frameHook_;
  std::optional<int32_t> offer_;  // the input offset O sets; gone once taken
  bool offerTaken_ = false;
};

}  // namespace koravi
