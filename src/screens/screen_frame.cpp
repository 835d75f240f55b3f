#include "screens/screen_frame.h"

#include <algorithm>
#include <cstring>

namespace koravi {

int32_t FrameSleepMs(const Settings& settings) { return settings.sleep; }

FrameParts FramePartsOf(GameContext& ctx) {
  platform::Platform& p = ctx.services.platform;
  return FrameParts{p.app(),
                    p.display(),
                    p.clock(),
                    ctx.services.Inputs(),
                    ctx.session.settings,
                    &ctx.assets.images,
                    ctx.services.deviceWatch.get()};
}

bool ScreenFrame::Pump() {
  if (parts_.devices) parts_.devices->Poll();
  return parts_.app.PumpMessages();
}

bool ScreenFrame::Begin(MenuInput* input) {
  input->Clear();
  if (!Pump()) return false;
  ReadMenuInput(parts_.input, parts_.settings, input);
  return true;
}

platform::Plane& ScreenFrame::Back() { return parts_.display.BackBuffer(); }

void ScreenFrame::DrawBackground(int32_t slot) {
  platform::Plane& back = Back();
  back.Clear(0);
  if (parts_.images != nullptr && slot >= 0 && slot < kImageSlotCount)
    back.Blt(0, 0, (*parts_.images)[slot]);
}

bool ScreenFrame::NoticesChanged() const {
  return parts_.devices && parts_.devices->NoticesVersion() != noticesShown_;
}

void ScreenFrame::DrawNotices() {
  if (!parts_.devices) return;
  parts_.devices->DrawNotices(Back());
  noticesShown_ = parts_.devices->NoticesVersion();
}

void ScreenFrame::Present() {
  parts_.display.Present();
  const int32_t ms = FrameSleepMs(parts_.settings);
  if (ms != 0) parts_.clock.SleepMs(ms);
}

void ScreenFrame::End() {
  DrawNotices();
  Present();
  shownAtPresent_ = -1;  // what End presented is not kept
}

// Read through a const view: the back buffer's write stamp (which the play screen trusts to
// tell whether anything else drew into it) stays as the screen's drawing left it.
bool ScreenFrame::ShowsWhatIsOnScreen() const {
  const platform::Plane& back = parts_.display.BackBuffer();
  if (shownAtPresent_ < 0 || parts_.display.PresentCount() != shownAtPresent_) return false;
  if (back.Width() != shown_.Width() || back.Height() != shown_.Height()) return false;
  const size_t pixels = static_cast<size_t>(back.Width()) * static_cast<size_t>(back.Height());
  return std::memcmp(back.Pixels(), shown_.Pixels(), pixels * sizeof(uint32_t)) == 0;
}

void ScreenFrame::KeepShown() {
  const platform::Plane& back = parts_.display.BackBuffer();
  if (shown_.Width() != back.Width() || shown_.Height() != back.Height())
    shown_.Create(back.Width(), back.Height());
  const size_t pixels = static_cast<size_t>(back.Width()) * static_cast<size_t>(back.Height());
  std::memcpy(shown_.Pixels(), back.Pixels(), pixels * sizeof(uint32_t));
  shownAtPresent_ = parts_.display.PresentCount();
}

void ScreenFrame::Show(int64_t untilChangeMs) {
  const int64_t changeAt =
      untilChangeMs == kNoChange ? kNoChange : parts_.clock.NowMs() + untilChangeMs;
  DrawNotices();
  // While held, every frame is presented anyway: no copy is kept, and the first frame after
  // the release is presented once more and kept.
  if (parts_.display.NeedsRepaint() || AnyMenuDevicePressed(parts_.input, parts_.settings)) {
    End();
    return;
  }
  if (ShowsWhatIsOnScreen()) {
    if (parts_.app.WaitForInput(WaitMs(untilChangeMs))) return;
    Present();  // an application that cannot wait: as before, a present a frame
    shownAtPresent_ = parts_.display.PresentCount();
    return;
  }
  Present();
  KeepShown();
  // What was just presented stays until input or its named change: waiting for that here
  // spares drawing the same picture once more first.
  const int64_t left = changeAt == kNoChange ? kNoChange : changeAt - parts_.clock.NowMs();
  if (left > 0) parts_.app.WaitForInput(WaitMs(left));
}

int32_t ScreenFrame::WaitMs(int64_t untilChangeMs) const {
  int64_t ms = untilChangeMs;
  if (parts_.devices) ms = std::min(ms, parts_.devices->MsUntilDue());
  return static_cast<int32_t>(std::clamp<int64_t>(ms, 1, kIdleWaitMs));
}

void ScreenFrame::Idle(int64_t untilRedrawMs) {
  if (parts_.display.NeedsRepaint() || AnyMenuDevicePressed(parts_.input, parts_.settings)) {
    End();
    return;
  }
  if (!parts_.app.WaitForInput(WaitMs(untilRedrawMs))) End();
}

}  // namespace koravi
