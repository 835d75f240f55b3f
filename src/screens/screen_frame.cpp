#include "screens/screen_frame.h"

#include <algorithm>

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

void ScreenFrame::End() {
  if (parts_.devices) {
    parts_.devices->DrawNotices(Back());
    noticesShown_ = parts_.devices->NoticesVersion();
  }
  parts_.display.Present();
  const int32_t ms = FrameSleepMs(parts_.settings);
  if (ms != 0) parts_.clock.SleepMs(ms);
}

void ScreenFrame::Idle(int32_t untilRedrawMs) {
  if (parts_.display.NeedsRepaint() || AnyMenuDevicePressed(parts_.input, parts_.settings)) {
    End();
    return;
  }
  if (!parts_.app.WaitForInput(std::clamp(untilRedrawMs, 1, kIdleWaitMs))) End();
}

}  // namespace koravi
