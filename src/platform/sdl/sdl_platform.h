// The real platform on SDL2 and SDL2_ttf: the window and its display, the message pump, the
// keyboard, text with the IPA fonts, and the audio output that plays the Mixer. Only the
// program entry and the kit's own tests include this; game code sees the Platform view.
//
// SdlPlatform builds everything in one place. Each device that fails (SDL itself, the
// window, audio, a font) leaves one ErrorLog line and a graceful stand-in: no window means
// presents go nowhere, no audio means silence, no font means text draws nothing.
// MIDI ports and joysticks are left null for their own backends to fill in.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/error_log.h"
#include "platform/input_devices.h"
#include "platform/key_latch.h"
#include "platform/mixer.h"
#include "platform/platform.h"
#include "platform/sdl/present_pacer.h"
#include "platform/system_clock.h"
#include "platform/text.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
struct _TTF_Font;

namespace koravi::platform {

class SingleInstanceGuard;

// Where a 640 x 480 frame goes in an output of the given size: the largest whole-number
// scale that fits, centred; when even scale 1 does not fit, the largest 4:3 box that does.
Rect FitFrame(int32_t outputWidth, int32_t outputHeight);

// The window and its display. A present lasts one refresh period, as a page flip did: vsync
// is asked for in a window and in full screen alike, and where it is not honoured the present
// waits out the period itself. The back buffer is always 32-bit; the colour depth of SetMode
// (16, 24 or 32) is accepted and remembered, but only changes what Bits() reports, since the
// desktop's own depth is what any modern window shows.
// A frame equal to the one on screen is neither uploaded nor shown again (an idle menu costs
// the compare and the pacing sleep only) until the window needs repainting: exposed, resized,
// switched between window and full screen.
class SdlDisplay final : public Display {
 public:
  explicit SdlDisplay(ErrorLog& log);
  ~SdlDisplay() override;
  Plane& BackBuffer() override { return back_; }
  bool SetMode(bool fullScreen, int32_t bits) override;
  bool IsFullScreen() const override { return fullScreen_; }
  void Present() override;
  void PreparePresent() override;
  bool PresentDue() const override;
  int32_t MsUntilPresentDue() const override;
  bool NeedsRepaint() const override { return stale_; }
  bool HasWindow() const { return window_ != nullptr; }
  SDL_Window* Window() const { return window_; }
  int32_t Bits() const { return bits_; }
  Rect LastViewport() const { return viewport_; }  // where the last frame went, in pixels
  int64_t PresentCount() const override { return presents_; }
  int64_t ShownCount() const { return shown_; }  // presents that reached the window
  bool ComparesInTexture() const { return textureKeepsFrame_; }
  void Invalidate() { stale_ = true; }                           // the window's contents were lost
  int64_t RefreshPeriodNs() const { return pacer_.PeriodNs(); }  // what a present lasts at least
  void Raise();                                                  // restore and bring to the front
  // The clock the presents are paced on (SDL's performance counter unless replaced, e.g. by
  // a test's clock that moves only when the pacer sleeps). Replace it before the first present.
  void SetPaceClock(PresentPacer::NowFn now, PresentPacer::WaitFn wait);

 private:
  void UpdateRefreshRate();
  // The frame to the window, scaled, in two steps: Prepare copies it (true: there is something
  // new to show), Flip has the window system show it (the display's vsync may wait there).
  bool Prepare();
  void Flip();
  bool SameAsShown(int32_t outputWidth, int32_t outputHeight) const;
  bool Upload(int32_t outputWidth, int32_t outputHeight);
  void Place(int32_t x, int32_t y, int32_t width, int32_t height);
  bool RequestFullScreen(bool fullScreen);
  void Map();
  void AfterFirstShow();
  ErrorLog& log_;
  Plane back_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool fullScreen_ = false;
  int32_t bits_ = 32;
  Rect viewport_;
  Rect windowed_{0, 0, kScreenWidth, kScreenHeight};  // x, y, width, height before full screen
  int64_t presents_ = 0;
  int64_t shown_ = 0;
  PresentPacer::NowFn now_;
  PresentPacer pacer_;
  std::vector<uint32_t> onScreen_;  // the frame last shown (renderers other than software)
  bool textureKeepsFrame_ = false;  // software: the texture's locked pixels are the frame shown
  int32_t shownWidth_ = 0, shownHeight_ = 0;
  bool stale_ = true;
  bool prepared_ = false;       // PreparePresent ran for the coming Present
  bool flipDue_ = false;        // ... and left a frame to show
  bool firstShow_ = false;      // the frame being shown maps the window
  bool mapped_ = false;         // the window has been shown (it starts hidden)
  bool fullScreenDue_ = false;  // asked for before the window was shown
};

// The message pump. Closing the window, SDL_QUIT, SIGINT and SIGTERM all stop the game at
// the next pump; a knock from a second start raises the window there.
class SdlApplication final : public Application {
 public:
  explicit SdlApplication(SdlDisplay* display);
  void SetTitle(std::string_view sjis) override;
  bool PumpMessages() override;
  bool IsRunning() const override { return running_; }
  void RequestQuit() override { running_ = false; }
  bool WaitForInput(int32_t ms) override;
  // Ends a WaitForInput at once; callable from any thread (a MIDI input port's, say).
  static void Wake();
  void SetInstanceGuard(SingleInstanceGuard* guard) { guard_ = guard; }
  int64_t RaiseCount() const { return raises_; }
  // SIGINT and SIGTERM set a flag that the next PumpMessages turns into not-running.
  static void InstallSignalHandlers();

 private:
  SdlDisplay* display_;
  SingleInstanceGuard* guard_ = nullptr;
  bool running_ = true;
  int64_t raises_ = 0;
  long signalsAtStart_ = 0;
};

// Keyboard by DirectInput code. Key events are caught by an SDL event watch as SDL queues
// them, so the tap latch sees every down and up whoever drains the queue; Read pumps SDL's
// events first so the state is current.
class SdlKeyboard final : public KeyboardDevice {
 public:
  SdlKeyboard();
  ~SdlKeyboard() override;
  bool Read(uint8_t state[256]) override;

 private:
  static int Watch(void* self, SDL_Event* event);
  KeyLatch latch_;
};

// Text with SDL_ttf: IPAGothic for Gothic, IPAPGothic for PGothic, found through fontconfig
// or at Debian's paths. Glyphs are drawn without anti-aliasing, as the game's GDI fonts
// were, so text planes keyed on black keep clean edges.
// The font family looked up for each face, and the file used when fontconfig does not know
// the family. Indexed by FontFace.
struct FontFamilies {
  std::string family[2] = {"IPAGothic", "IPAPGothic"};
  std::string path[2] = {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                         "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"};
};

class SdlTextRenderer final : public TextRenderer {
 public:
  explicit SdlTextRenderer(ErrorLog& log, const FontFamilies& families = FontFamilies{});
  ~SdlTextRenderer() override;
  void Draw(Plane& dst, int32_t x, int32_t y, std::string_view sjis,
            const TextStyle& style) override;
  TextSize Measure(std::string_view sjis, const TextStyle& style) override;
  const std::string& FontPath(FontFace face) const { return paths_[static_cast<int>(face)]; }

 private:
  _TTF_Font* Font(const TextStyle& style);
  void DrawGlyphs(Plane& dst, int32_t x, int32_t y, _TTF_Font* font, const std::string& utf8,
                  uint32_t rgb, bool bold);
  ErrorLog& log_;
  bool ready_ = false;
  std::string paths_[2];
  std::map<std::pair<int, int32_t>, _TTF_Font*> fonts_;
};

// Plays the Mixer through an SDL audio device opened in the primary format, reopened when
// that format changes, with a buffer of about 5.8 ms (256 frames at 44.1 kHz) or the
// smallest the device takes. A device that cannot be opened leaves the game silent.
class SdlAudioOutput {
 public:
  SdlAudioOutput(Mixer& mixer, ErrorLog& log);
  ~SdlAudioOutput();
  bool Open(const SoundFormat& format);
  void Close();
  bool IsOpen() const { return device_ != 0; }
  // The device buffer asked for at `rate`, and the one the open device took (0: closed).
  static int32_t BufferFramesFor(int32_t rate);
  int32_t BufferFrames() const { return bufferFrames_; }
  const SoundFormat& Format() const { return format_; }

 private:
  static constexpr int32_t kMixFrames = 256;  // the mixing chunk; a larger buffer takes several
  static void Callback(void* self, uint8_t* stream, int len);
  void Fill(uint8_t* stream, int len);
  Mixer& mixer_;
  ErrorLog& log_;
  uint32_t device_ = 0;
  int32_t bufferFrames_ = 0;
  SoundFormat format_;
  std::vector<int16_t> buffer_;  // stereo, sized when the device opens
};

struct SdlPlatform {
  explicit SdlPlatform(std::string errorLogPath = "ErrorLog.txt");
  ~SdlPlatform();
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;
  Platform& View() { return view; }
  bool HasWindow() const { return display && display->HasWindow(); }
  void SetInstanceGuard(SingleInstanceGuard* guard) { app->SetInstanceGuard(guard); }
  // When the X server goes away, Xlib ends the process at once and nothing after it runs.
  // With this, `lastWords` runs first (once: the game saves what a normal exit saves), one
  // ErrorLog line says why, and the process then ends with status 0. Nothing that needs the
  // display may run in it. Null keeps the line and the end without a save. Only on the X11
  // video driver.
  void OnDisplayLost(std::function<void()> lastWords);

  // Built in this order (the constructor's initialisers follow it), torn down in reverse.
  SystemClock clock;
  ErrorLog errorLog;
  Mixer sound;
  bool videoReady = false;
  std::unique_ptr<SdlDisplay> display;
  std::unique_ptr<SdlApplication> app;
  std::unique_ptr<SdlKeyboard> keyboard;
  std::unique_ptr<SdlTextRenderer> text;
  bool audioReady = false;
  std::unique_ptr<SdlAudioOutput> audio;
  Platform view;  // joysticks and MIDI ports are null devices until their backends are plugged in
};

}  // namespace koravi::platform
