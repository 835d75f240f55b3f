/*
 * Runs a placeholder screen that draws three centred texts each frame until Decide, Cancel or a
 * closed window returns the caller's leaveValue.
 */
#include "screens/stand_in_screen.h"

#include <string>

#include "platform/text.h"
#include "screens/screen_frame.h"

namespace koravi {
namespace {

void DrawCentred(GameContext& ctx, platform::Plane& back, int32_t y, std::string_view text,
                 const platform::TextStyle& style) {
  // Centred on x = 320: a text 200 pixels wide starts at 220. It is measured in the style it is
  // drawn in, since the width depends on that.
  const platform::TextSize size = ctx.platform.text().Measure(text, style);
  ctx.platform.text().Draw(back, 320 - size.width / 2, y, text, style);
}

}  // namespace

int32_t RunStandInScreen(GameContext& ctx, std::string_view name, int32_t leaveValue) {
  platform::TextStyle title;
  title.height = 32;
  title.weight = 700;
  title.shadow = true;
  platform::TextStyle note;
  note.height = 16;
  ScreenFrame frame(ctx);
  for (;;) {
    MenuInput in;
    if (!frame.Begin(&in)) return leaveValue;
    if (in.decide || in.cancel) return leaveValue;
    frame.DrawBackground(kImageMenuBack);
    platform::Plane& back = frame.Back();
    DrawCentred(ctx, back, 200, name, title);
    DrawCentred(ctx, back, 256, "This screen is not built yet.", note);
    DrawCentred(ctx, back, 276, "Return or Escape goes back to the main menu.", note);
    frame.End();
  }
}

}  // namespace koravi
