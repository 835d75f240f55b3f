// Headless display and application: frames are kept in memory, never shown.
#include "platform/headless/headless_platform.h"
#include "platform/image_io.h"

namespace koravi::platform {

// Runs the display, message loop, keyboard and sound in memory. Drawing lands in a back buffer,
// Present copies it to the last frame while keeping is on, and SaveLastFrame writes that copy as a
// PNG. Hooks let the owner act on a present, a pump or a wait.
HeadlessDisplay::HeadlessDisplay() {
  back_.Create(kScreenWidth, kScreenHeight);
  last_.Create(kScreenWidth, kScreenHeight);
}

bool HeadlessDisplay::SetMode(bool fullScreen, int32_t bits) {
  if (bits != 16 && bits != 24 && bits != 32) return false;
  fullScreen_ = fullScreen;
  bits_ = bits;
  return true;
}

// The hook runs last, so it already finds the copied frame and the raised count.
void HeadlessDisplay::Present() {
  if (keepLast_) last_.Blt(0, 0, back_, nullptr, false);
  ++presents_;
  lost_ = false;
  if (hook_) hook_();
}

bool HeadlessDisplay::SaveLastFrame(const std::string& pngPath) const {
  return SavePng(last_, pngPath);
}

bool HeadlessApplication::PumpMessages() {
  ++pumps_;
  if (hook_) hook_();
  return running_;
}

bool HeadlessApplication::WaitForInput(int32_t ms) {
  if (!waitHook_) return false;
  waitHook_(ms);
  return true;
}

bool ScriptedKeyboard::Read(uint8_t state[256]) {
  ++reads_;
  if (failing_) return false;
  latch_.Read(state);
  return true;
}

std::vector<int16_t> HeadlessSound::Render(int32_t frames) {
  // Two samples per frame: 100 frames give 200 values. A negative count becomes 0 before the cast,
  // which would turn it into a huge size.
  std::vector<int16_t> out(static_cast<size_t>(frames > 0 ? frames : 0) * 2);
  if (frames > 0) Render(out.data(), frames);
  return out;
}

HeadlessPlatform::HeadlessPlatform(std::string errorLogPath)
    : errorLog(std::move(errorLogPath)),
      view(app, display, text, sound, keyboard, clock, errorLog) {}

}  // namespace koravi::platform
