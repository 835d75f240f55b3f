// The options screen: five option pages (System, Draw, Play, Input, Sound) listed on the
// left; the player picks a page, walks its rows and cycles each row's value through its
// choice list. Changes go straight into the settings (option.dat is written at exit);
// the sound format is applied again when the screen is left. No cursor wraps around.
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

// The row's next choice; after the last, the first.
void CycleRow(const OptionRow& row, Settings* s);
// The row's current choice.
std::string RowValueText(const OptionRow& row, const Settings& s);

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

 private:
  void DrawFoot(platform::TextRenderer& text, platform::Plane& back);

  GameContext& ctx_;
  int32_t page_ = 0;
  int32_t row_ = kNoPageOpen;
};

}  // namespace koravi
