// The window and the display (the game's CDirectDraw): a 640 x 480 back buffer that screens
// draw into, presented scaled into the window or the full-screen desktop. The application
// side pumps the window's messages and tells whether the game should go on running.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/plane.h"

namespace koravi::platform {

constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;

class Display {
 public:
  virtual ~Display() = default;
  virtual Plane& BackBuffer() = 0;
  // Full screen or window, with a colour depth of 16, 24 or 32 bits.
  virtual bool SetMode(bool fullScreen, int32_t bits) = 0;
  virtual bool IsFullScreen() const = 0;
  virtual void Present() = 0;
  // Optional first half of the next Present: the frame leaves the back buffer (copied towards
  // the window) and Present then only shows it, so that a caller can answer a key that came
  // while it drew before the window system's present, which may wait on the display server.
  // The back buffer must not change between the two. A display that does nothing here does it
  // all in Present.
  virtual void PreparePresent() {}
  // Whether a present now would show on a refresh that has not been shown yet. A loop that
  // samples its input faster than the display refreshes draws and presents only then, so that
  // Present never waits for the refresh. A display that shows every present (a headless one)
  // is always due.
  virtual bool PresentDue() const { return true; }
  // Milliseconds (rounded up) until PresentDue turns true, for a loop that sleeps until then;
  // 0 when it is due now or the display cannot tell.
  virtual int32_t MsUntilPresentDue() const { return 0; }
  // Whether what the window shows was lost (exposed, resized, switched between window and
  // full screen) since the last present, so that an unchanged frame must be presented again.
  virtual bool NeedsRepaint() const { return false; }
  // Presents so far, whoever asked for them; -1 from a display that does not count them. A
  // screen that keeps a copy of the frame it presented last knows by this whether anything
  // else (a play, another screen) has been shown since.
  virtual int64_t PresentCount() const { return -1; }
};

class Application {
 public:
  virtual ~Application() = default;
  virtual void SetTitle(std::string_view sjis) = 0;
  // Handles pending window events; returns IsRunning().
  virtual bool PumpMessages() = 0;
  virtual bool IsRunning() const = 0;
  virtual void RequestQuit() = 0;  // closing the window, SIGINT and SIGTERM end up here
  // Waits at most `ms` for the next window or key event and returns early when one comes, so a
  // loop idling between frames wakes at a key at once. False: this application cannot wait
  // for events (a headless one), and the caller sleeps its own way.
  virtual bool WaitForInput(int32_t ms) { return false; }
};

}  // namespace koravi::platform
