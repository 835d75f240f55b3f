/*
 * Runs the options menu as a loop of frames: a frame's commands first change the cursor or the
 * settings, then the whole picture is drawn again from that state. Two numbers hold the position,
 * the page and the row, and a row of kNoPageOpen means the cursor is on the page list. Pages below
 * kTimingPage come from the option row tables and change through their get and set functions; the
 * Timing page has its own tables here and reaches the settings through member pointers. Volumes go
 * to the sound device during the visit, the sound format when the loop has ended.
 */
#include "screens/options_screen.h"

#include "platform/text.h"
#include "screens/option_help.h"
#include "screens/screen_help.h"
#include "screens/screen_layouts.h"
#include "screens/screen_frame.h"
#include "screens/screens.h"

namespace koravi {
namespace {

constexpr const OptionsLayout& kLayout = kOptionsLayout;
constexpr const char* kStar = "\x81\x9A";  // "★" in Shift-JIS

// Both tables are indexed by ChoiceIndex of the setting, so their order must follow the order of
// the choices: index 2 of the rates gives 44100, index 1 of the bits gives 16.
constexpr int32_t kSampleRates[] = {11025, 22050, 44100};
constexpr int32_t kSampleBits[] = {8, 16};

int32_t LineY(int32_t line) { return kLayout.LineY(line); }

struct TimingRowInfo {
  const char* label;
  int32_t Settings::*offset;  // null: not an offset
};
// Indexed by TimingRow, as are the two help tables below, so a new row needs its entry at the same
// place in all three.
constexpr TimingRowInfo kTimingRows[kTimingRowCount] = {
    {"Input Offset", &Settings::inputOffset},
    {"Audio Offset", &Settings::audioOffset},
    {"Display Offset", &Settings::displayOffset},
    {"FAST/SLOW", nullptr},
    {"Calibrate", nullptr},
};
constexpr const char* kTimingPageName = "Timing";
constexpr const char* kTimingRowHelp[kTimingRowCount] = {
    "Added to every press's time before it is judged (from CALIBRATE).",
    "Sends the song's sound that much earlier.",
    "Draws the chips that much earlier (from CALIBRATE).",
    "FAST or SLOW beside a GOOD judgment during a play.",
    "Tap tests that measure and set the offsets.",
};
// The keys under a Timing row, by the row: an offset steps both ways, FAST/SLOW turns like
// the other pages' rows, Calibrate opens its screen.
constexpr const char* kTimingKeysHelp[kTimingRowCount] = {
    "Up/Down: row  Return/PgUp: +5 ms  PgDn: -5 ms  Escape/Left: pages",
    "Up/Down: row  Return/PgUp: +5 ms  PgDn: -5 ms  Escape/Left: pages",
    "Up/Down: row  Return/PgUp: +5 ms  PgDn: -5 ms  Escape/Left: pages",
    "Up/Down: row   Return/Right: next value   Escape/Left: pages",
    "Up/Down: row   Return/Right: open it   Escape/Left: pages",
};
constexpr int32_t kOffsetLimit = 300;

// The Timing page's number lies one past the last option page, so it has to be caught before
// GetOptionPage is asked.
int32_t RowCount(int32_t page) {
  return page == kTimingPage ? kTimingRowCount : GetOptionPage(page).rowCount;
}

}  // namespace

const char* TimingKeysHelp(int32_t row) {
  return row >= 0 && row < kTimingRowCount ? kTimingKeysHelp[row] : "";
}

const char* TimingRowLabel(int32_t row) {
  return row >= 0 && row < kTimingRowCount ? kTimingRows[row].label : "";
}

// Gives the text beside the label: an offset of 5 reads "+5 ms", 0 reads "0 ms" and -5 reads "-5
// ms", its minus sign coming from to_string. A row outside the table gives an empty text.
std::string TimingRowValue(int32_t row, const Settings& s) {
  if (row < 0 || row >= kTimingRowCount) return "";
  if (row == kRowFastSlow) return s.fastSlow ? "On" : "Off";
  if (row == kRowCalibrate) return "...";
  // The two rows with a null member pointer have returned above; reading through one would be
  // undefined.
  const int32_t v = s.*kTimingRows[row].offset;
  return (v > 0 ? "+" : "") + std::to_string(v) + " ms";
}

// FAST/SLOW flips whichever way the step goes, then leaves at the null offset together with
// Calibrate. The range test has to stand before the table is indexed.
void StepTimingRow(int32_t row, int32_t direction, Settings* s) {
  if (row == kRowFastSlow) s->fastSlow = !s->fastSlow;
  if (row < 0 || row >= kTimingRowCount || kTimingRows[row].offset == nullptr) return;
  int32_t& v = s->*kTimingRows[row].offset;
  // Steps land on multiples of 5; past either end the value comes round to the other.
  int32_t next = v + direction * kOffsetStepMs;
  // A step up from 300 makes 305 and becomes -300; a step down from -300 makes -305 and becomes
  // 300.
  if (next > kOffsetLimit) next = -kOffsetLimit;
  if (next < -kOffsetLimit) next = kOffsetLimit;
  v = next;
}

platform::SoundFormat SoundFormatFor(const Settings& s) {
  platform::SoundFormat format;
  format.rate = kSampleRates[ChoiceIndex(s.sampleRate)];
  format.channels = s.channel == SoundChannels::kStereo ? 2 : 1;
  format.bits = kSampleBits[ChoiceIndex(s.resolution)];
  return format;
}

void ApplyVolumes(const Settings& s, platform::SoundDevice& sound) {
  sound.SetVolumes(s.waveVolume, s.musicVolume);
}

// With three choices the index runs 0, 1, 2 and back to 0. An index already past the last choice
// also goes to 0.
void CycleRow(const OptionRow& row, Settings* s) {
  const int32_t index = row.get(*s);
  row.set(s, index < ChoiceCount(row.choices) - 1 ? index + 1 : 0);
}

std::string RowValueText(const OptionRow& row, const Settings& s) { return CurrentChoice(row, s); }

void OptionsScreen::Enter() {
  page_ = 0;
  row_ = kNoPageOpen;
}

// One frame may carry several commands. Return and Escape together on the page list open the page
// and close it again, so the screen stays, while Escape alone leaves it.
bool OptionsScreen::Act(const MenuInput& in) {
  // The steps run in this order and each sees what the one before it left.
  const int32_t rowCount = RowCount(page_);
  if (in.up) {
    if (row_ == kNoPageOpen) {
      if (page_ > 0) --page_;
    } else if (row_ > 0) {
      --row_;
    }
  }
  // rowCount still fits here although Up may just have changed the page: the page moves only while
  // none is open, and the count is used only while one is.
  if (in.down) {
    if (row_ == kNoPageOpen) {
      if (page_ < kOptionsPageCount - 1) ++page_;
    } else if (row_ < rowCount - 1) {
      ++row_;
    }
  }
  if (in.decide || in.right) {
    if (row_ == kNoPageOpen) {
      // A page without rows stays closed, which keeps row_ a valid index whenever a page is open.
      if (RowCount(page_) > 0) row_ = 0;
    } else if (page_ == kTimingPage) {
      // Only raises the flag; RunOptions starts the calibration after Act has returned.
      if (row_ == kRowCalibrate)
        calibrate = true;
      else
        StepTimingRow(row_, +1, &ctx_.session.settings);
    } else {
      CycleRow(GetOptionPage(page_).rows[row_], &ctx_.session.settings);
      // Done after a step of any row on these pages, so no test is needed for whether it was a
      // volume.
      ApplyVolumes(ctx_.session.settings, ctx_.services.platform.sound());
    }
  }
  // Page Up wins when both keys are down. With the cursor on Calibrate the step does nothing.
  if (page_ == kTimingPage && row_ != kNoPageOpen && (in.pageUp || in.pageDown))
    StepTimingRow(row_, in.pageUp ? +1 : -1, &ctx_.session.settings);
  if (in.cancel || in.left) {
    if (row_ == kNoPageOpen) return true;
    row_ = kNoPageOpen;
  }
  return false;
}

void OptionsScreen::Draw() {
  platform::Plane& back = ctx_.services.platform.display().BackBuffer();
  back.Clear(0);
  back.Blt(0, 0, ctx_.assets.images[kImageMenuBack]);
  platform::TextRenderer& text = ctx_.services.platform.text();
  const platform::TextStyle& style = kLayout.text;
  text.Draw(back, kLayout.pageStarX, LineY(page_), kStar, style);
  if (row_ != kNoPageOpen) text.Draw(back, kLayout.rowStarX, LineY(row_), kStar, style);
  for (int32_t p = 0; p < kOptionPageCount; ++p) {
    text.Draw(back, kLayout.pageNameX, LineY(p), GetOptionPage(p).name, style);
  }
  text.Draw(back, kLayout.pageNameX, LineY(kTimingPage), kTimingPageName, style);
  if (page_ == kTimingPage) {
    for (int32_t r = 0; r < kTimingRowCount; ++r) {
      text.Draw(back, kLayout.rowLabelX, LineY(r), TimingRowLabel(r), style);
      text.Draw(back, kLayout.rowValueX, LineY(r), TimingRowValue(r, ctx_.session.settings), style);
    }
    const int32_t y = kHelpLayout.footFirstLineY;
    if (row_ == kNoPageOpen) {
      DrawHelpLine(text, back, kHelpLayout.footX, y + kHelpLayout.lineStep, OptionPageListHelp());
    } else {
      DrawHelpLine(text, back, kHelpLayout.footX, y, kTimingRowHelp[row_]);
      DrawHelpLine(text, back, kHelpLayout.footX, y + kHelpLayout.lineStep, TimingKeysHelp(row_));
    }
    // The code below asks GetOptionPage for page_, which has no entry for the Timing page.
    return;
  }
  const OptionPage& page = GetOptionPage(page_);
  for (int32_t r = 0; r < page.rowCount; ++r) {
    text.Draw(back, kLayout.rowLabelX, LineY(r), page.rows[r].label, style);
    text.Draw(back, kLayout.rowValueX, LineY(r), RowValueText(page.rows[r], ctx_.session.settings),
              style);
  }
  DrawFoot(text, back);
}

// Under the rows: what the row under the cursor changes, then the keys.
void OptionsScreen::DrawFoot(platform::TextRenderer& text, platform::Plane& back) {
  const int32_t x = kHelpLayout.footX;
  const int32_t y = kHelpLayout.footFirstLineY;
  if (row_ == kNoPageOpen) {
    DrawHelpLine(text, back, x, y + kHelpLayout.lineStep, OptionPageListHelp());
    return;
  }
  // A row without help leaves this line blank, and the keys line keeps its height.
  if (const char* help = OptionRowHelp(GetOptionPage(page_).rows[row_].label)) {
    DrawHelpLine(text, back, x, y, help);
  }
  DrawHelpLine(text, back, x, y + kHelpLayout.lineStep, OptionRowKeysHelp());
}

void OptionsScreen::Leave() {
  platform::SoundDevice& sound = ctx_.services.platform.sound();
  const platform::SoundFormat want = SoundFormatFor(ctx_.session.settings);
  const platform::SoundFormat now = sound.PrimaryFormat();
  // Compares with what the device reports now, so a setting changed and changed back during the
  // visit causes no new setup.
  if (want.rate != now.rate || want.channels != now.channels || want.bits != now.bits) {
    sound.SetPrimaryFormat(want);
  }
}

int32_t RunOptions(GameContext& ctx) {
  OptionsScreen screen(ctx);
  screen.Enter();
  ScreenFrame frame(ctx);
  for (;;) {
    MenuInput in;
    // A closed window ends the loop before Act sees the commands, and still passes through Leave
    // below.
    if (!frame.Begin(&in) || screen.Act(in)) break;
    if (screen.calibrate) {
      // Cleared before the call; left set, it would open the calibration again on the next frame.
      screen.calibrate = false;
      RunCalibration(ctx);
      if (!ctx.services.platform.app().IsRunning()) break;
      // Starts a new frame with newly read commands instead of drawing in the one begun before the
      // calibration.
      continue;
    }
    screen.Draw();
    frame.Show();
  }
  screen.Leave();
  return -1;
}

}  // namespace koravi
