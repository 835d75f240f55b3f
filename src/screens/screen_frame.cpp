/*
 * Brackets one menu frame: Begin pumps messages and reads input, the caller draws into the back
 * buffer, and End presents it and sleeps, with only the context shared between them.
 */
#include "screens/screen_frame.h"

namespace koravi {

int32_t FrameSleepMs(const Settings& settings) {
  return settings.sleep >= 0 && settings.sleep <= 5 ? settings.sleep : 1;
}

bool ScreenFrame::Pump() { return ctx_.platform.app().PumpMessages(); }

bool ScreenFrame::Begin(MenuInput* input) {
  // Cleared before the pump, so a caller getting false sees no stale commands.
  input->Clear();
  if (!Pump()) return false;
  InputDevices devices = ctx_.Inputs();
  ReadMenuInput(devices, ctx_.settings, input);
  return true;
}

platform::Plane& ScreenFrame::Back() { return ctx_.platform.display().BackBuffer(); }

void ScreenFrame::DrawBackground(int32_t slot) {
  platform::Plane& back = Back();
  back.Clear(0);
  if (slot >= 0 && slot < kImageSlotCount) back.Blt(0, 0, ctx_.images[slot]);
}

void ScreenFrame::End() {
  ctx_.platform.display().Present();
  const int32_t ms = FrameSleepMs(ctx_.settings);
  if (ms != 0) ctx_.platform.clock().SleepMs(ms);
}

}  // namespace koravi
