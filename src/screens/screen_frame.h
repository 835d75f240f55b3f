// The frame every menu screen runs until it returns: pump the window's messages (leave when
// the game has stopped), read the menu commands, act, draw, present, then sleep `Sleep` ms.
//
//   ScreenFrame frame(ctx);
//   for (;;) {
//     MenuInput in;
//     if (!frame.Begin(&in)) return leaveValue;   // the window closed
//     ... act on `in` ...
//     frame.DrawBackground(kImageMenuBack);  ... draw texts into frame.Back() ...
//     frame.End();
//   }
//
// Screens that read the keyboard themselves use Pump() instead of Begin(). There is no other
// frame timer: the menus run at the pace of presenting plus the sleep.
#pragma once
#include <cstdint>

#include "screens/game_context.h"
#include "input/input.h"
#include "platform/plane.h"

namespace koravi {

class ScreenFrame {
 public:
  explicit ScreenFrame(GameContext& ctx) : ctx_(ctx) {}

  // Handles the window's pending events; false once the game is to stop.
  bool Pump();
  // Pump, then (while running) this frame's menu commands from every enabled device.
  bool Begin(MenuInput* input);
  // Clears the back buffer to black and draws image slot `slot` at (0, 0).
  void DrawBackground(int32_t slot);
  platform::Plane& Back();
  // Presents the frame, then sleeps `Sleep` milliseconds when it is not 0.
  void End();

 private:
  GameContext& ctx_;
};

// `Sleep` as the frame loops use it: 0..5 ms; a value outside the list counts as the
// fresh-installation 1.
int32_t FrameSleepMs(const Settings& settings);

}  // namespace koravi
