// The options screen: five option pages (System, Draw, Play, Input, Sound) listed on the
// left; the player picks a page, walks its rows and cycles each row's value through its
// choice list. Changes go straight into the settings (option.dat is written at exit);
// a volume is heard as soon as it is stepped, the sound format is applied again when the
// screen is left. No cursor wraps around.
#pragma once
#include <cstdint>
#include <string>

#include "screens/game_context.h"
#include "settings/option_rows.h"
#include "settings/settings.h"
#include "input/input.h"
#include "platform/audio.h"
#include "platform/plane.h"
#include "platform/text.h"

namespace koravi {

// The sound device's primary format by `Sample Rate`, `Channel` and `Resolution`.
platform::SoundFormat SoundFormatFor(const Settings& s);
// Gives the sound device the master volumes `Music Volume` and `Wave Volume`.
void ApplyVolumes(const Settings& s, platform::SoundDevice& sound);

// The row's next choice; after the last, the first.
void CycleRow(const OptionRow& row, Settings* s);
// The row's current choice.
std::string RowValueText(const OptionRow& row, const Settings& s);

// The page after the five of option.dat: the koravi.ini timing settings, and the way to the
// calibration. Its offsets step by 5 ms with Return or Right (from +300 on to -300), by -5 ms
// with Page Down and +5 ms with Page Up; FAST/SLOW cycles Off and On.
constexpr int32_t kTimingPage = kOptionPageCount;
constexpr int32_t kOptionsPageCount = kOptionPageCount + 1;
constexpr int32_t kOffsetStepMs = 5;
enum TimingRow : int32_t {
  kRowInputOffset,
  kRowAudioOffset,
  kRowDisplayOffset,
  kRowFastSlow,
  kRowCalibrate,
  kTimingRowCount
};
const char* TimingRowLabel(int32_t row);
// The keys line under a Timing row: what Return, Page Up and Page Down do on it.
const char* TimingKeysHelp(int32_t row);
std::string TimingRowValue(int32_t row, const Settings& s);
// One step of the row by `direction` (+1 or -1); the calibrate row does nothing here.
void StepTimingRow(int32_t row, int32_t direction, Settings* s);

class OptionsScreen {
 public:
  static constexpr int32_t kNoPageOpen = -1;

  explicit OptionsScreen(GameContext& ctx) : ctx_(ctx) {}

  // Each visit starts on "System" with no page open.
  void Enter();
  // Acts on one frame's commands; true when the screen is to be left.
  bool Act(const MenuInput& in);
  void Draw();
  // Sets the sound format from the settings; the device is set up anew only on a change.
  void Leave();

  int32_t PageCursor() const { return page_; }
  int32_t RowCursor() const { return row_; }  // kNoPageOpen while on the page list
  // Set by Act when the calibrate row was chosen; the caller runs the calibration and clears
  // it.
  bool calibrate = false;

 private:
  void DrawFoot(platform::TextRenderer& text, platform::Plane& back);

  GameContext& ctx_;
  int32_t page_ = 0;
  int32_t row_ = kNoPageOpen;
};

}  // namespace koravi
