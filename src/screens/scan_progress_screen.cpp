/*
 * Shows a running song search and lets the player stop it: the search passes its counts to
 * Continue, and a false answer means stop. Continue holds itself back by time; a call that gets
 * through pumps the window, reads the keyboard, then draws and presents.
 */
#include "screens/scan_progress_screen.h"

#include <cstdio>

#include "input/keyboard_input.h"
#include "platform/input_devices.h"
#include "screens/music_select.h"
#include "screens/screen_layouts.h"

namespace koravi {

bool ScanProgressScreen::Continue(int32_t foldersEntered, int32_t songsFound) {
  // A stop is final: later calls return here before the clock or keyboard is touched.
  if (stopped_) return false;
  const int64_t now = ctx_.services.platform.clock().NowMs();
  if (!started_) {
    started_ = true;
    startMs_ = now;
    // Dated back one interval so the redraw test never delays the first picture: a start at 1000
    // gives 900, and a call at 1200 passes both tests.
    lastDrawMs_ = now - kRedrawMs;
  }
  if (now - startMs_ < kQuietMs || now - lastDrawMs_ < kRedrawMs) return true;
  lastDrawMs_ = now;
  // The window's messages and the Escape key are looked at only here, a few times a second,
  // so the search itself runs at full speed.
  if (!ctx_.services.platform.app().PumpMessages()) {
    stopped_ = true;
    return false;
  }
  ctx_.services.keyboard->Update();
  if (ctx_.services.keyboard->IsPush(platform::dik::kEscape)) {
    stopped_ = true;
    return false;
  }
  Draw(foldersEntered, songsFound);
  return true;
}

void ScanProgressScreen::Draw(int32_t folders, int32_t songs) {
  platform::Plane& back = ctx_.services.platform.display().BackBuffer();
  back.Clear(0);
  back.Blt(0, 0, ctx_.assets.images[kImageDataLoad]);
  const platform::TextStyle style = MenuTextStyle();
  platform::TextRenderer& text = ctx_.services.platform.text();
  text.Draw(back, kScanProgressLayout.x, kScanProgressLayout.searchingY, "Searching for songs...",
            style);
  char line[96];
  std::snprintf(line, sizeof(line), "%d songs in %d folders    Escape: stop", songs, folders);
  text.Draw(back, kScanProgressLayout.x, kScanProgressLayout.countsY, line, style);
  ctx_.services.platform.display().Present();
  ++frames_;
}

}  // namespace koravi
