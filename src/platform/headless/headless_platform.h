// Headless backends: every platform service without a window, a sound card or fonts, for
// tests and tools. Time is a VirtualClock that only moves when told to; the display keeps
// each presented frame; the keyboard is scripted; text draws deterministic box glyphs; sound
// is rendered offline on demand.
//
// HeadlessPlatform builds them all and fills a Platform view. MIDI ports and joysticks are
// left null here: their headless backends live beside these and are plugged in by whoever
// needs them (view().midiOut = &myPorts).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/error_log.h"
#include "platform/input_devices.h"
#include "platform/key_latch.h"
#include "platform/mixer.h"
#include "platform/plane.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace koravi::platform {

class HeadlessDisplay final : public Display {
 public:
  HeadlessDisplay();
  Plane& BackBuffer() override { return back_; }
  bool SetMode(bool fullScreen, int32_t bits) override;  // 16, 24 or 32 bits
  bool IsFullScreen() const override { return fullScreen_; }
  int32_t Bits() const { return bits_; }
  // Copies the back buffer into LastFrame (unless told not to keep frames), counts it, then
  // runs the present hook (a tool advances its VirtualClock there, one frame per present).
  // Inside the hook the back buffer still holds the frame just presented.
  void Present() override;
  // A run of thousands of frames that looks at few of them can skip the 1.2 MB copy.
  void KeepLastFrame(bool keep) { keepLast_ = keep; }
  const Plane& LastFrame() const { return last_; }
  int64_t PresentCount() const override { return presents_; }
  void SetPresentHook(std::function<void()> hook) { hook_ = std::move(hook); }
  bool SaveLastFrame(const std::string& pngPath) const;
  // As a window that was exposed: NeedsRepaint until the next present.
  void LoseContents() { lost_ = true; }
  bool NeedsRepaint() const override { return lost_; }

 private:
  Plane back_, last_;
  bool lost_ = false;
  bool fullScreen_ = false;
  int32_t bits_ = 32;
  bool keepLast_ = true;
  int64_t presents_ = 0;
  std::function<void()> hook_;
};

class HeadlessApplication final : public Application {
 public:
  void SetTitle(std::string_view sjis) override { title_ = std::string(sjis); }
  const std::string& Title() const { return title_; }  // Shift-JIS as given
  // Runs the pump hook (a test's script of events), then reports whether still running.
  bool PumpMessages() override;
  bool IsRunning() const override { return running_; }
  void RequestQuit() override { running_ = false; }
  int64_t PumpCount() const { return pumps_; }
  void SetPumpHook(std::function<void()> hook) { hook_ = std::move(hook); }
  // Without a wait hook the application cannot wait for input (WaitForInput is false, the
  // caller sleeps its own way); with one, WaitForInput returns true after calling it with the
  // wait asked for (a test's stand-in for the time passing or the input arriving).
  bool WaitForInput(int32_t ms) override;
  void SetWaitHook(std::function<void(int32_t)> hook) { waitHook_ = std::move(hook); }

 private:
  std::string title_;
  bool running_ = true;
  int64_t pumps_ = 0;
  std::function<void()> hook_;
  std::function<void(int32_t)> waitHook_;
};

// A keyboard whose keys a test sets. Uses the same tap latch as the real keyboard.
class ScriptedKeyboard final : public KeyboardDevice {
 public:
  void Press(uint8_t code) { latch_.Down(code); }
  void Release(uint8_t code) { latch_.Up(code); }
  void Tap(uint8_t code) {  // down and up before the next read: still reads down once
    latch_.Down(code);
    latch_.Up(code);
  }
  void ReleaseAll() { latch_.ReleaseAll(); }
  bool IsDown(uint8_t code) const { return latch_.IsDown(code); }
  // While failing, Read returns false and leaves the state untouched (a lost device).
  void SetFailing(bool failing) { failing_ = failing; }
  bool Read(uint8_t state[256]) override;
  int64_t ReadCount() const { return reads_; }

 private:
  KeyLatch latch_;
  bool failing_ = false;
  int64_t reads_ = 0;
};

// Deterministic text: every byte is a cell height/2 wide (so a double-byte Shift-JIS
// character is one square cell of the full height), drawn as a box outline in the colour;
// spaces draw nothing. Bold draws the box two pixels thick. Shadow, opaque background and
// the measured box follow the same contract as the real renderer; both faces measure alike.
class HeadlessTextRenderer final : public TextRenderer {
 public:
  void Draw(Plane& dst, int32_t x, int32_t y, std::string_view sjis,
            const TextStyle& style) override;
  TextSize Measure(std::string_view sjis, const TextStyle& style) override;
  int64_t DrawCount() const { return draws_; }
  const std::string& LastText() const { return last_; }  // Shift-JIS of the last Draw

 private:
  void DrawGlyphs(Plane& dst, int32_t x, int32_t y, std::string_view sjis, int32_t height,
                  bool bold, uint32_t rgb);
  int64_t draws_ = 0;
  std::string last_;
};

// The mixer with an offline output: Render pulls the next frames at 44100 Hz stereo.
class HeadlessSound final : public Mixer {
 public:
  static constexpr int32_t kRate = 44100;
  void Render(int16_t* interleavedStereo, int32_t frames) { Mix(interleavedStereo, frames, kRate); }
  std::vector<int16_t> Render(int32_t frames);
};

// Owns one of each headless service plus the clock and error log, and the Platform view.
struct HeadlessPlatform {
  explicit HeadlessPlatform(std::string errorLogPath = "ErrorLog.txt");
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;
  Platform& View() { return view; }

  VirtualClock clock;
  ErrorLog errorLog;
  HeadlessApplication app;
  HeadlessDisplay display;
  HeadlessTextRenderer text;
  HeadlessSound sound;
  ScriptedKeyboard keyboard;
  Platform view;  // joysticks and MIDI ports are null devices until a test plugs some in
};

}  // namespace koravi::platform
