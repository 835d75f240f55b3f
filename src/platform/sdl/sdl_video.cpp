// Window, display and message pump on SDL2. The back buffer goes through one streaming
// texture each present and is scaled with nearest-pixel sampling, so pixels stay crisp.
#include <SDL2/SDL.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/latency_trace.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/single_instance.h"

namespace koravi::platform {
namespace {

// Counts stop signals; each application stops when the count moves past what it saw at
// its start, so a signal is never mistaken for one meant for an earlier application object.
volatile std::sig_atomic_t gStopSignals = 0;

void OnStopSignal(int) { gStopSignals = gStopSignals + 1; }

constexpr size_t kFramePixels = size_t{kScreenWidth} * kScreenHeight;

void LogSdl(ErrorLog& log, const char* what) {
  log.Write(std::string(what) + " : " + SDL_GetError());
}

bool HasGpuRenderNode() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

}  // namespace

Rect FitFrame(int32_t outputWidth, int32_t outputHeight) {
  int32_t w, h;
  int32_t scale = std::min(outputWidth / kScreenWidth, outputHeight / kScreenHeight);
  if (scale >= 1) {
    w = kScreenWidth * scale;
    h = kScreenHeight * scale;
  } else if (int64_t{outputWidth} * 3 <= int64_t{outputHeight} * 4) {
    w = outputWidth;
    h = static_cast<int32_t>(int64_t{outputWidth} * 3 / 4);
  } else {
    h = outputHeight;
    w = static_cast<int32_t>(int64_t{outputHeight} * 4 / 3);
  }
  int32_t left = (outputWidth - w) / 2, top = (outputHeight - h) / 2;
  return {left, top, left + w, top + h};
}

SdlDisplay::SdlDisplay(ErrorLog& log)
    : log_(log),
      now_(SdlNowNs),
      pacer_(SdlNowNs, [](int64_t untilNs) { SleepUntilNs(SdlNowNs, untilNs); }) {
  back_.Create(kScreenWidth, kScreenHeight);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Without a GPU render node OpenGL would be Mesa's software rasterizer, which costs a tenth
  // of a second to start, tens of megabytes and a few milliseconds of CPU a frame: SDL's own
  // software renderer shows the same frame for far less. SDL's environment variables
  // (SDL_RENDER_DRIVER, SDL_FRAMEBUFFER_ACCELERATION) still win over these hints.
  if (!HasGpuRenderNode()) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  // Hidden until the first frame is presented: the window maps with the title already on it,
  // and the start-up's switch to full screen happens before there is a mapped window for a
  // window manager to answer for.
  window_ = SDL_CreateWindow("KORAVI STAGE", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth, kScreenHeight,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window_) {
    LogSdl(log_, "SDL_CreateWindow");
    return;
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidth / 4, kScreenHeight / 4);
  // The game reads keys, never text: with text input on, an input method (a Japanese IME)
  // would take the keys a player plays with.
  SDL_StopTextInput();
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) {
    LogSdl(log_, "SDL_CreateRenderer");
    return;
  }
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               kScreenWidth, kScreenHeight);
  if (!texture_) {
    LogSdl(log_, "SDL_CreateTexture");
    return;
  }
  SDL_RendererInfo info{};
  textureKeepsFrame_ =
      SDL_GetRendererInfo(renderer_, &info) == 0 && std::strcmp(info.name, "software") == 0;
}

SdlDisplay::~SdlDisplay() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

bool SdlDisplay::SetMode(bool fullScreen, int32_t bits) {
  if (bits != 16 && bits != 24 && bits != 32) return false;
  bits_ = bits;
  if (!window_) return false;
  if (fullScreen && !fullScreen_) {
    // Cover the desktop by hand as well: without a window manager (a bare X server) the
    // full-screen request alone changes nothing on screen. The window's own geometry is
    // kept so that leaving full screen gives it back.
    SDL_GetWindowPosition(window_, &windowed_.left, &windowed_.top);
    SDL_GetWindowSize(window_, &windowed_.right, &windowed_.bottom);
    SDL_Rect desk;
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &desk) == 0)
      Place(desk.x, desk.y, desk.w, desk.h);
  }
  if (!RequestFullScreen(fullScreen)) return false;
  if (!fullScreen && fullScreen_)
    Place(windowed_.left, windowed_.top, windowed_.right, windowed_.bottom);
  fullScreen_ = fullScreen;
  stale_ = true;
  SDL_ShowCursor(fullScreen ? SDL_DISABLE : SDL_ENABLE);  // no mouse anywhere in the game
  // Presents wait for the display's refresh in both modes (a full-screen switch may recreate
  // the swap chain, so ask again); the pacer covers displays that do not honour it.
  if (renderer_) SDL_RenderSetVSync(renderer_, 1);
  return true;
}

// Only a real change goes to SDL: on X11 each request on a mapped window waits up to 100 ms
// for a window manager to answer. Before the first frame there is no mapped window yet, and a
// full-screen request would make mapping it wait instead: it is made right after the first
// frame is on screen.
bool SdlDisplay::RequestFullScreen(bool fullScreen) {
  if (!mapped_) {
    fullScreenDue_ = fullScreen;
    return true;
  }
  const bool isFullScreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (fullScreen == isFullScreen) return true;
  if (SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    return true;
  LogSdl(log_, "SDL_SetWindowFullscreen");
  return false;
}

// Moves and sizes the window, asking SDL only for what changes: on X11 each request waits up
// to 100 ms for the geometry to change, so a request that changes nothing waits all of it.
void SdlDisplay::Place(int32_t x, int32_t y, int32_t width, int32_t height) {
  int curX = 0, curY = 0, curW = 0, curH = 0;
  SDL_GetWindowPosition(window_, &curX, &curY);
  SDL_GetWindowSize(window_, &curW, &curH);
  if (curW != width || curH != height) SDL_SetWindowSize(window_, width, height);
  if (curX != x || curY != y) SDL_SetWindowPosition(window_, x, y);
}

// Even without a window a present lasts a frame: the menus count their key repeat in frames.
void SdlDisplay::Present() {
  ++presents_;
  if (!prepared_) PreparePresent();
  prepared_ = false;
  if (flipDue_) Flip();
  flipDue_ = false;
  pacer_.Pace();
}

void SdlDisplay::PreparePresent() {
  UpdateRefreshRate();
  flipDue_ = Prepare();
  prepared_ = true;
}

// The refresh rate of the display the window is on now (it may have been moved to another).
void SdlDisplay::UpdateRefreshRate() {
  SDL_DisplayMode mode{};
  int index = window_ ? SDL_GetWindowDisplayIndex(window_) : -1;
  bool known = index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0;
  pacer_.SetRefreshRate(known ? mode.refresh_rate : 0);
}

bool SdlDisplay::PresentDue() const { return pacer_.Due(now_()); }

void SdlDisplay::SetPaceClock(PresentPacer::NowFn now, PresentPacer::WaitFn wait) {
  now_ = now;
  pacer_ = PresentPacer(std::move(now), std::move(wait));
}

int32_t SdlDisplay::MsUntilPresentDue() const {
  constexpr int64_t kNsPerMs = 1'000'000;
  return static_cast<int32_t>((pacer_.NsUntilDue(SdlNowNs()) + kNsPerMs - 1) / kNsPerMs);
}

bool SdlDisplay::SameAsShown(int32_t outputWidth, int32_t outputHeight) const {
  return !stale_ && outputWidth == shownWidth_ && outputHeight == shownHeight_ &&
         onScreen_.size() == kFramePixels &&
         std::memcmp(onScreen_.data(), back_.Pixels(), kFramePixels * sizeof(uint32_t)) == 0;
}

// The first present maps the window, with its frame when one can be drawn, and then makes the
// full-screen request that start-up put off.
void SdlDisplay::Map() {
  if (mapped_ || !window_) return;
  SDL_ShowWindow(window_);
  mapped_ = true;
}

void SdlDisplay::AfterFirstShow() {
  if (!fullScreenDue_) return;
  fullScreenDue_ = false;
  RequestFullScreen(true);
  stale_ = true;
}

// Puts the back buffer into the texture; false when it equals the frame on screen and that is
// still shown as it was. SDL's software renderer keeps a streaming texture's pixels in memory
// that locking hands out as they are, so there the texture itself is the copy compared
// against: only the rows from the first that differs are copied, and the frame is copied once
// on its way to the window instead of twice. Other renderers keep no readable copy: the frame
// is compared against one of our own.
bool SdlDisplay::Upload(int32_t outputWidth, int32_t outputHeight) {
  const bool sameOutput = !stale_ && outputWidth == shownWidth_ && outputHeight == shownHeight_;
  void* pixels = nullptr;
  int pitch = 0;
  const uint32_t* frame = std::as_const(back_).Pixels();  // read only: no write stamp
  if (textureKeepsFrame_ && SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
    constexpr size_t kRowBytes = size_t{kScreenWidth} * sizeof(uint32_t);
    auto* rows = static_cast<uint8_t*>(pixels);
    int32_t first = 0;
    while (first < kScreenHeight &&
           std::memcmp(rows + size_t{static_cast<uint32_t>(pitch)} * first,
                       frame + size_t{kScreenWidth} * first, kRowBytes) == 0)
      ++first;
    for (int32_t y = first; y < kScreenHeight; ++y)
      std::memcpy(rows + size_t{static_cast<uint32_t>(pitch)} * y, frame + size_t{kScreenWidth} * y,
                  kRowBytes);
    SDL_UnlockTexture(texture_);
    if (sameOutput && first == kScreenHeight) return false;
  } else {
    if (SameAsShown(outputWidth, outputHeight)) return false;
    onScreen_.assign(frame, frame + kFramePixels);
    SDL_UpdateTexture(texture_, nullptr, frame, kScreenWidth * 4);
  }
  shownWidth_ = outputWidth;
  shownHeight_ = outputHeight;
  stale_ = false;
  ++shown_;
  return true;
}

bool SdlDisplay::Prepare() {
  firstShow_ = !mapped_;
  int w = 0, h = 0;
  if (!renderer_ || !texture_ || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 ||
      h <= 0) {
    Map();  // nothing can be drawn: the window shows at least
    if (firstShow_) AfterFirstShow();
    return false;
  }
  latency_trace::Stamp(latency_trace::Mark::kShowBegin);
  if (!Upload(w, h)) return false;
  Map();
  viewport_ = FitFrame(w, h);
  // The frame covers a window of its own size: nothing around it to clear.
  if (viewport_.left != 0 || viewport_.top != 0 || viewport_.Width() != w ||
      viewport_.Height() != h) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  SDL_Rect dst{viewport_.left, viewport_.top, viewport_.Width(), viewport_.Height()};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  return true;
}

void SdlDisplay::Flip() {
  latency_trace::Stamp(latency_trace::Mark::kPresentBegin);
  SDL_RenderPresent(renderer_);
  latency_trace::Stamp(latency_trace::Mark::kPresentEnd);
  if (firstShow_) AfterFirstShow();
}

void SdlDisplay::Raise() {
  if (!window_) return;
  SDL_ShowWindow(window_);
  SDL_RestoreWindow(window_);
  SDL_RaiseWindow(window_);
}

SdlApplication::SdlApplication(SdlDisplay* display)
    : display_(display), signalsAtStart_(gStopSignals) {}

void SdlApplication::InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

void SdlApplication::SetTitle(std::string_view sjis) {
  if (display_ && display_->Window())
    SDL_SetWindowTitle(display_->Window(), SjisToUtf8(sjis).c_str());
}

// SDL wakes the wait for events from the window system and for events pushed from other
// threads; the event stays queued for the next pump.
bool SdlApplication::WaitForInput(int32_t ms) {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
  latency_trace::Stamp(latency_trace::Mark::kWaitBegin);
  SDL_WaitEventTimeout(nullptr, ms);
  latency_trace::Stamp(latency_trace::Mark::kWaitEnd);
  return true;
}

// A user event: SDL wakes a wait for pushed events; the next pump drains it like any other.
void SdlApplication::Wake() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}

bool SdlApplication::PumpMessages() {
  if (gStopSignals != signalsAtStart_) running_ = false;
  if (guard_ && guard_->TakeRaiseRequest() && display_) {
    display_->Raise();
    ++raises_;
  }
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      bool closed = e.type == SDL_QUIT ||
                    (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
      if (closed) running_ = false;
      // What the window showed is gone or must be drawn at another size: show the next
      // frame even when it equals the last one.
      if (e.type == SDL_WINDOWEVENT && display_ &&
          (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
           e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
           e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED))
        display_->Invalidate();
    }
  }
  return running_;
}

}  // namespace koravi::platform
