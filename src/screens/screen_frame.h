// The frame every screen runs until it returns: pump the window's messages (leave when the
// game has stopped), read the menu commands, act, draw, show, then sleep `Sleep` ms.
//
//   ScreenFrame frame(ctx);
//   for (;;) {
//     MenuInput in;
//     if (!frame.Begin(&in)) return leaveValue;   // the window closed
//     ... act on `in` ...
//     frame.DrawBackground(kImageMenuBack);  ... draw texts into frame.Back() ...
//     frame.Show(msUntilThePictureMovesByItself);   // or End(): present, whatever it holds
//   }
//
// An idle menu costs next to nothing: a frame that shows the picture already on screen is
// not presented again; with nothing held on the menu devices the frame sleeps until input
// arrives or the picture changes by itself (the screen names when: an animation's next step,
// a list read again; the device notices' changes the frame knows itself), at most
// kIdleWaitMs. While something is held every frame is presented, so held counts (the key
// repeat) keep the display's pace. A screen that knows without drawing that its picture did
// not change (the main menu) calls Idle instead of drawing and showing.
//
// Screens that read the devices themselves (the key set, the result screen) use Pump()
// instead of Begin(). Pump also lets the device watch look for devices gone or back, and the
// frame draws its notices over the picture. There is no other frame timer: the screens run
// at the pace of presenting plus the sleep.
#pragma once
#include <array>
#include <cstdint>

#include "input/input.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/plane.h"
#include "platform/platform.h"
#include "screens/game_context.h"
#include "settings/settings.h"

namespace koravi {

// What a frame runs on. The menu screens take it from the game's context; a screen shown by
// a headless tool (the result screen of koravi-play) from the tool's own devices.
struct FrameParts {
  platform::Application& app;
  platform::Display& display;
  platform::Clock& clock;
  InputDevices input;
  const Settings& settings;
  // The image slots DrawBackground draws from; null: none (black only).
  const std::array<platform::Plane, kImageSlotCount>* images = nullptr;
  // Polled by every frame and its notices drawn over it; null: no devices are watched.
  DeviceWatch* devices = nullptr;
};

FrameParts FramePartsOf(GameContext& ctx);

class ScreenFrame {
 public:
  explicit ScreenFrame(GameContext& ctx) : parts_(FramePartsOf(ctx)) {}
  explicit ScreenFrame(const FrameParts& parts) : parts_(parts) {}

  // Handles the window's pending events; false once the game is to stop.
  bool Pump();
  // Pump, then (while running) this frame's menu commands from every enabled device.
  bool Begin(MenuInput* input);
  // Clears the back buffer to black and draws image slot `slot` at (0, 0).
  void DrawBackground(int32_t slot);
  platform::Plane& Back();
  // Presents the frame, then sleeps `Sleep` milliseconds when it is not 0.
  void End();
  // Ends a frame drawn whole into the back buffer. As End, unless the frame (its notices
  // drawn) equals the one this frame presented last, nothing has been presented since, the
  // window kept it and nothing is held on the menu devices; then it waits for input instead,
  // at most `untilChangeMs` (when the screen's picture next changes by itself; kNoChange:
  // only by input or the notices) and the notices' next change, at most kIdleWaitMs. A frame
  // it presents is followed by the same wait, less the time presenting took (drawing it
  // again sooner would only draw the same picture). An application that cannot wait
  // (headless) presents every frame, as End.
  void Show(int64_t untilChangeMs = kNoChange);
  // Ends a frame that drew nothing: the back buffer still holds the frame last presented.
  // Presents it again (as End) when the window lost it, when anything is held on the menu
  // devices, or when the application cannot wait for input (headless); otherwise waits for
  // input, at most `untilRedrawMs` and the notices' next change (clamped to 1..kIdleWaitMs).
  void Idle(int64_t untilRedrawMs = kIdleWaitMs);
  // The device notices changed since the last frame presented: a screen that idles while its
  // own picture stays must draw this frame all the same (the notice band goes up or down).
  bool NoticesChanged() const;
  // The longest an idle frame sleeps: the stop signals and a second start's knock are seen
  // at the next frame, so within this.
  static constexpr int32_t kIdleWaitMs = 100;
  // A picture that changes only by input.
  static constexpr int64_t kNoChange = INT64_MAX;

 private:
  void DrawNotices();
  void Present();
  bool ShowsWhatIsOnScreen() const;
  void KeepShown();
  int32_t WaitMs(int64_t untilChangeMs) const;

  FrameParts parts_;
  int64_t noticesShown_ = -1;  // the notices' version drawn by the last End
  // The frame Show presented last, while it is what the window shows: valid as long as the
  // display's present count is still the one after that present.
  platform::Plane shown_;
  int64_t shownAtPresent_ = -1;  // -1: no frame kept
};

// `Sleep` as the frames use it: 0..5 ms (the settings codec keeps it in that range).
int32_t FrameSleepMs(const Settings& settings);

}  // namespace koravi
