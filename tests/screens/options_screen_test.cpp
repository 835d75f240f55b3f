// The options screen on the headless platform: the page list and the rows of each page,
// cursor bounds without wrap-around, cycling every row through its choices into Settings,
// values outside a list, the ways out and the sound format applied on leaving.
#include "screens/options_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "input/key_names.h"
#include "platform/input_devices.h"
#include "play/play_screen.h"
#include "screens/option_help.h"
#include "screens/screen_frame.h"
#include "screens/screen_help.h"
#include "screens/screen_layouts.h"
#include "screens/screen_test_support.h"
#include "screens/screens.h"
#include "platform/wave.h"
#include "settings/option_file_bytes.h"
#include "settings/settings_ini.h"

namespace koravi {
namespace {

using platform::HeadlessPlatform;
using testing::FrameScript;
using testing::PlacedText;
namespace dik = platform::dik;

// Expected at x 40 beside the heading under the page cursor, and at x 180 beside the row under the
// row cursor while a page is open.
constexpr const char* kStar = "\x81\x9A";

struct OptionsFixture : ::testing::Test {
  // Both ctx and text are built from hp, so hp has to stay the first member: C++ initialises
  // members in the order they are declared, whatever the order written here.
  OptionsFixture() : ctx(hp.View()), text(hp.text) {
    testing::SetUpMenuDevices(ctx, hp);
    // From here on text drawn through the view goes to the recorder, which the drawing tests ask
    // by position.
    hp.view.Use(text);
  }
  // One frame of commands straight into the screen.
  void Press(OptionsScreen& screen, bool MenuInput::*flag, int32_t times = 1) {
    // A count of 0 presses nothing, which the loops over pages and rows rely on for page 0 and row
    // 0.
    for (int32_t i = 0; i < times; ++i) {
      // A fresh MenuInput for each press keeps exactly one command set in a frame.
      MenuInput in;
      in.*flag = true;
      // Act returns true when the screen is to be left, so Press suits only commands that stay
      // inside. A leaving command has to go to Act directly.
      EXPECT_FALSE(screen.Act(in));
    }
  }
  HeadlessPlatform hp;
  GameContext ctx;
  PlacedText text;
};

// Sound is followed by the Timing page, the last one.
TEST_F(OptionsFixture, PageCursorStopsOnSystemAndTiming) {
  OptionsScreen screen(ctx);
  screen.Enter();
  Press(screen, &MenuInput::up);
  EXPECT_EQ(screen.PageCursor(), 0);
  Press(screen, &MenuInput::down, 4);
  EXPECT_EQ(screen.PageCursor(), 4);
  Press(screen, &MenuInput::down);
  EXPECT_EQ(screen.PageCursor(), kTimingPage);
  Press(screen, &MenuInput::down);
  EXPECT_EQ(screen.PageCursor(), kTimingPage);  // no wrap to System
  EXPECT_EQ(screen.RowCursor(), OptionsScreen::kNoPageOpen);
}

TEST_F(OptionsFixture, TimingPageStepsTheOffsetsAndAsksForTheCalibration) {
  OptionsScreen screen(ctx);
  screen.Enter();
  Press(screen, &MenuInput::down, 5);
  Press(screen, &MenuInput::right);  // opens Timing on Input Offset
  Settings& s = ctx.session.settings;
  Press(screen, &MenuInput::right, 2);
  EXPECT_EQ(s.inputOffset, 10);
  Press(screen, &MenuInput::pageDown, 5);
  EXPECT_EQ(s.inputOffset, -15);
  EXPECT_EQ(TimingRowValue(kRowInputOffset, s), "-15 ms");
  s.displayOffset = 300;
  Press(screen, &MenuInput::down, 2);
  Press(screen, &MenuInput::pageUp);
  EXPECT_EQ(s.displayOffset, -300);  // round from the top
  EXPECT_EQ(s.audioOffset, 0);
  Press(screen, &MenuInput::down);
  EXPECT_TRUE(s.fastSlow);
  Press(screen, &MenuInput::decide);
  EXPECT_FALSE(s.fastSlow);
  EXPECT_EQ(TimingRowValue(kRowFastSlow, s), "Off");
  Press(screen, &MenuInput::down);
  EXPECT_FALSE(screen.calibrate);
  Press(screen, &MenuInput::decide);
  EXPECT_TRUE(screen.calibrate);
  Press(screen, &MenuInput::down);
  EXPECT_EQ(screen.RowCursor(), kRowCalibrate);  // the last row
}

// For every page: open it, walk past its last row and back past its first.
TEST_F(OptionsFixture, RowCursorStopsOnTheFirstAndLastRowOfEachPage) {
  for (int32_t p = 0; p < kOptionPageCount; ++p) {
    SCOPED_TRACE(GetOptionPage(p).name);
    // A new screen for each page starts with the page cursor at 0, so p presses of Down land on
    // page p.
    OptionsScreen screen(ctx);
    screen.Enter();
    Press(screen, &MenuInput::down, p);
    Press(screen, &MenuInput::decide);
    // An assertion, since the steps below count from row 0 and would mean nothing if the page had
    // not opened.
    ASSERT_EQ(screen.RowCursor(), 0);
    const int32_t last = GetOptionPage(p).rowCount - 1;
    Press(screen, &MenuInput::down, last);
    EXPECT_EQ(screen.RowCursor(), last);
    Press(screen, &MenuInput::down);
    EXPECT_EQ(screen.RowCursor(), last);
    // One press more than the way back needs: from row 5, five presses reach row 0 and the sixth
    // has to stay there.
    Press(screen, &MenuInput::up, last + 1);
    EXPECT_EQ(screen.RowCursor(), 0);
    EXPECT_EQ(screen.PageCursor(), p);  // Up and Down inside a page leave the page cursor
  }
}

TEST_F(OptionsFixture, RightOnSoundStepsTheSampleRate) {
  OptionsScreen screen(ctx);
  screen.Enter();
  Press(screen, &MenuInput::down, 4);
  Press(screen, &MenuInput::right);  // opens Sound
  ASSERT_EQ(screen.RowCursor(), 0);
  ASSERT_EQ(ctx.session.settings.sampleRate, SampleRate::k22kHz);  // as installed
  std::vector<std::string> shown;
  for (int i = 0; i < 3; ++i) {
    Press(screen, &MenuInput::right);
    shown.push_back(RowValueText(GetOptionPage(4).rows[0], ctx.session.settings));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"44kHz", "11kHz", "22kHz"}));
  EXPECT_EQ(ctx.session.settings.sampleRate, SampleRate::k22kHz);
}

// Each row walks its whole choice list, in order, back to where it began, and writes only
// its own field.
TEST_F(OptionsFixture, EveryRowCyclesThroughItsChoicesIntoItsField) {
  for (int32_t p = 0; p < kOptionPageCount; ++p) {
    const OptionPage& page = GetOptionPage(p);
    for (int32_t r = 0; r < page.rowCount; ++r) {
      const OptionRow& row = page.rows[r];
      SCOPED_TRACE(row.label);
      SetDefaultSettings(&ctx.session.settings);
      const Settings before = ctx.session.settings;
      const int32_t count = ChoiceCount(row.choices);
      OptionsScreen screen(ctx);
      screen.Enter();
      Press(screen, &MenuInput::down, p);
      Press(screen, &MenuInput::decide);
      Press(screen, &MenuInput::down, r);
      int32_t expected = row.get(before);
      for (int32_t i = 0; i < count; ++i) {
        Press(screen, i % 2 ? &MenuInput::decide : &MenuInput::right);
        expected = (expected + 1) % count;
        EXPECT_EQ(row.get(ctx.session.settings), expected);
        EXPECT_EQ(RowValueText(row, ctx.session.settings), ChoiceText(row.choices, expected));
        Settings others = ctx.session.settings;
        row.set(&others, row.get(before));
        EXPECT_EQ(EncodeOptionFile(others), EncodeOptionFile(before));
        EXPECT_EQ(WriteIniText(others, SettingsIniFields()),
                  WriteIniText(before, SettingsIniFields()));
      }
      EXPECT_EQ(row.get(ctx.session.settings), row.get(before));
    }
  }
}

// A value outside the list in option.dat is the fresh installation's choice once loaded, and
// the row steps on from there.
TEST_F(OptionsFixture, ValueOutsideTheListInTheFileShowsTheFreshChoiceAndCyclesOn) {
  const OptionRow& row = GetOptionPage(0).rows[2];  // MIDI Output, "Off:On:"
  for (int32_t stored : {2, 7, -1, -5, INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(stored);
    ctx.session.settings = testing::SettingsFromFile(testing::OptionFileWith({{616, stored}}));
    EXPECT_EQ(RowValueText(row, ctx.session.settings), "On");
    CycleRow(row, &ctx.session.settings);
    EXPECT_EQ(ctx.session.settings.midiOutput, false);
    EXPECT_EQ(RowValueText(row, ctx.session.settings), "Off");
  }
}

TEST_F(OptionsFixture, LeftClosesThePageUnchangedAndLeftOnTheListLeaves) {
  const Settings before = ctx.session.settings;
  OptionsScreen screen(ctx);
  screen.Enter();
  Press(screen, &MenuInput::down, 2);
  Press(screen, &MenuInput::right);
  Press(screen, &MenuInput::down, 3);
  Press(screen, &MenuInput::left);
  EXPECT_EQ(screen.RowCursor(), OptionsScreen::kNoPageOpen);
  EXPECT_EQ(screen.PageCursor(), 2);
  EXPECT_EQ(EncodeOptionFile(ctx.session.settings), EncodeOptionFile(before));
  Press(screen, &MenuInput::right);  // opens again on row 0, not where it was
  EXPECT_EQ(screen.RowCursor(), 0);
  Press(screen, &MenuInput::cancel);
  MenuInput leave;
  leave.left = true;
  EXPECT_TRUE(screen.Act(leave));
}

TEST_F(OptionsFixture, RunLeavesWithMinusOneOnEscapeLeftOrAClosedWindow) {
  struct Case {
    const char* what;
    std::vector<uint8_t> keys;
  };
  const Case cases[] = {
      {"Escape", {dik::kEscape}},
      {"Left", {dik::kLeft}},
      {"open, close, leave", {dik::kReturn, dik::kEscape, dik::kEscape}},
      {"window closed", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The platform is shared by the cases and its pump count keeps growing, so the limit is set
    // from the present count, not from zero.
    FrameScript script(hp, hp.app.PumpCount() + 100);
    // Taps are two frames apart: the third case has Return after frame 2 and its two Escapes after
    // 4 and 6, the first closing the page and the second leaving the screen.
    int64_t frame = 2;
    for (uint8_t key : c.keys) {
      script.TapAfter(frame, key);
      frame += 2;
    }
    // An empty key list stands for the closed window; with neither keys nor this call nothing
    // would end the run but the limit.
    if (c.keys.empty()) script.CloseAfter(3);
    EXPECT_EQ(RunOptions(ctx), -1);
    // A closed window also gives -1, so the return value alone does not prove that the keys led
    // out in time.
    EXPECT_FALSE(script.LimitReached());
  }
}

// Keys through the whole screen: Sound, Channel to Mono, Resolution to 8 bits, then out.
TEST_F(OptionsFixture, LeavingAppliesTheSoundFormatOnlyWhenItChanged) {
  int32_t changes = 0;
  platform::SoundFormat last;
  hp.sound.SetFormatListener([&](const platform::SoundFormat& f) {
    ++changes;
    last = f;
  });
  hp.sound.SetPrimaryFormat(SoundFormatFor(ctx.session.settings));
  changes = 0;
  {
    FrameScript script(hp, hp.app.PumpCount() + 100);
    testing::TapInTurn(script, {dik::kEscape});
    RunOptions(ctx);
  }
  EXPECT_EQ(changes, 0);  // nothing changed: the device is left as it is
  {
    FrameScript script(hp, hp.app.PumpCount() + 100);
    testing::TapInTurn(script,
                       {dik::kDown, dik::kDown, dik::kDown, dik::kDown, dik::kRight, dik::kDown,
                        dik::kRight, dik::kDown, dik::kRight, dik::kLeft, dik::kLeft});
    // Still the old format while the screen runs.
    script.After(20, [&] { EXPECT_EQ(hp.sound.PrimaryFormat().channels, 2); });
    RunOptions(ctx);
  }
  EXPECT_EQ(ctx.session.settings.channel, SoundChannels::kMono);
  EXPECT_EQ(ctx.session.settings.resolution, SampleBits::k8Bit);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(last.rate, 22050);
  EXPECT_EQ(last.channels, 1);
  EXPECT_EQ(last.bits, 8);
}

// Music Volume and Wave Volume (Sound rows 3 and 4) step by 10 % from 100 % round to 0 %, are
// heard at once through the sound device, and a save writes them into koravi.ini, from which
// a load gives them back.
TEST_F(OptionsFixture, VolumeRowsStepByTenPerCentAreHeardAtOnceAndGoIntoKoraviIni) {
  const std::vector<uint8_t> wave =
      platform::EncodeWav({1000, 1000}, platform::HeadlessSound::kRate, 2);
  ASSERT_TRUE(hp.sound.Load(0, wave.data(), wave.size()));
  OptionsScreen screen(ctx);
  screen.Enter();
  Press(screen, &MenuInput::down, 4);
  Press(screen, &MenuInput::decide);
  Press(screen, &MenuInput::down, 4);  // Wave Volume
  const OptionRow& waveRow = GetOptionPage(4).rows[4];
  ASSERT_STREQ(waveRow.label, "Wave Volume");
  ASSERT_EQ(RowValueText(waveRow, ctx.session.settings), "100%");
  Press(screen, &MenuInput::right, 6);  // 100 % -> 0 % -> ... -> 50 %
  EXPECT_EQ(RowValueText(waveRow, ctx.session.settings), "50%");
  EXPECT_EQ(ctx.session.settings.waveVolume, 50);
  hp.sound.Play(0);
  EXPECT_EQ(hp.sound.Render(1), (std::vector<int16_t>{500, 500}));

  Press(screen, &MenuInput::up);  // Music Volume
  const OptionRow& musicRow = GetOptionPage(4).rows[3];
  ASSERT_STREQ(musicRow.label, "Music Volume");
  std::vector<std::string> shown;
  for (int i = 0; i < 3; ++i) {
    Press(screen, &MenuInput::right);
    shown.push_back(RowValueText(musicRow, ctx.session.settings));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"0%", "10%", "20%"}));
  EXPECT_EQ(ctx.session.settings.musicVolume, 20);

  const std::string ini = WriteIniText(ctx.session.settings, SettingsIniFields());
  EXPECT_NE(ini.find("music_volume = 20\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("wave_volume = 50\n"), std::string::npos) << ini;
  Settings loaded;
  SetDefaultSettings(&loaded);
  ReadIniText(ini, SettingsIniFields(), &loaded, {});
  EXPECT_EQ(loaded.musicVolume, 20);
  EXPECT_EQ(loaded.waveVolume, 50);
}

TEST_F(OptionsFixture, DisplaymodeWaitsForTheNextStart) {
  ASSERT_FALSE(hp.display.IsFullScreen());
  ctx.session.settings.displaymode = DisplayMode::kWindow;
  FrameScript script(hp, hp.app.PumpCount() + 100);
  testing::TapInTurn(script, {dik::kReturn, dik::kReturn, dik::kEscape, dik::kEscape});
  RunOptions(ctx);
  EXPECT_EQ(ctx.session.settings.displaymode, DisplayMode::kFullScreen);
  EXPECT_FALSE(hp.display.IsFullScreen());
}

TEST(SoundFormatFor, TakesTheThreeFieldsAndFallsBackOutsideTheirLists) {
  struct Case {
    int32_t rate, channel, resolution;
    int32_t hz, channels, bits;
  };
  const Case cases[] = {
      {0, 0, 0, 11025, 1, 8},  {1, 1, 1, 22050, 2, 16},    {2, 1, 0, 44100, 2, 8},
      {3, 2, 2, 22050, 2, 16}, {-1, -1, -1, 22050, 2, 16},
  };
  for (const Case& c : cases) {
    // As option.dat holds them (Sample Rate, Channel, Resolution).
    const Settings s = testing::SettingsFromFile(
        testing::OptionFileWith({{540, c.rate}, {544, c.channel}, {548, c.resolution}}));
    const platform::SoundFormat f = SoundFormatFor(s);
    EXPECT_EQ(f.rate, c.hz) << c.rate;
    EXPECT_EQ(f.channels, c.channels) << c.channel;
    EXPECT_EQ(f.bits, c.bits) << c.resolution;
  }
}

// What one frame shows: the stars, the five headings and the rows of the page under the
// page cursor, open or not, each at its place.
TEST_F(OptionsFixture, FrameShowsThePagesAndTheRowsUnderTheCursor) {
  OptionsScreen screen(ctx);
  screen.Enter();
  Press(screen, &MenuInput::down, 3);  // Input, not opened
  text.Forget();
  screen.Draw();
  const OptionsLayout& at = kOptionsLayout;
  EXPECT_EQ(text.At(at.pageStarX, at.LineY(3)), std::vector<std::string>{kStar});
  EXPECT_TRUE(text.At(at.rowStarX, at.LineY(0)).empty());  // no row star while no page is open
  const char* headings[] = {"System", "Draw", "Play", "Input", "Sound"};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(text.At(at.pageNameX, at.LineY(i)), std::vector<std::string>{headings[i]});
  }
  EXPECT_EQ(text.At(at.rowLabelX, at.LineY(8)), std::vector<std::string>{"Second Wheel"});
  EXPECT_EQ(text.At(at.rowValueX, at.LineY(8)), std::vector<std::string>{"2P"});
  EXPECT_EQ(text.At(at.rowValueX, at.LineY(5)), std::vector<std::string>{"All"});  // MIDI Bender
  for (const testing::DrawnText& d : text.Drawn()) {
    EXPECT_EQ(d.style.height, at.text.height) << d.text;
    EXPECT_EQ(d.style.color, at.text.color) << d.text;
    EXPECT_FALSE(d.style.shadow) << d.text;
    EXPECT_FALSE(d.style.opaque) << d.text;
  }
  Press(screen, &MenuInput::decide);
  Press(screen, &MenuInput::down, 6);
  text.Forget();
  screen.Draw();
  EXPECT_EQ(text.At(at.rowStarX, at.LineY(6)), std::vector<std::string>{kStar});
  EXPECT_EQ(text.At(at.pageStarX, at.LineY(3)), std::vector<std::string>{kStar});
  EXPECT_TRUE(testing::KeepFrame(hp.display.BackBuffer(), "options_input_headless"));
}

TEST_F(OptionsFixture, MovingThePageCursorShowsThatPagesRows) {
  OptionsScreen screen(ctx);
  screen.Enter();
  for (int32_t p = 0; p < kOptionPageCount; ++p) {
    SCOPED_TRACE(p);
    const OptionPage& page = GetOptionPage(p);
    text.Forget();
    screen.Draw();
    std::vector<std::string> labels;
    for (int32_t r = 0; r < 16; ++r) {
      for (const std::string& t : text.At(kOptionsLayout.rowLabelX, kOptionsLayout.LineY(r)))
        labels.push_back(t);
    }
    ASSERT_EQ(static_cast<int32_t>(labels.size()), page.rowCount);
    for (int32_t r = 0; r < page.rowCount; ++r) EXPECT_EQ(labels[r], page.rows[r].label);
    Press(screen, &MenuInput::down);
  }
}

// Every row of every page says what it changes, in one line that the foot holds whole: no
// description is shortened on the screen. The headless glyphs are as wide as the real fixed
// font's half-width ones and wider than its proportional ones, so this holds on screen too
// (the look test measures the real font as well).
TEST_F(OptionsFixture, EveryRowHasADescriptionThatFitsTheFoot) {
  const platform::TextStyle style = HelpTextStyle();
  EXPECT_LE(kHelpLayout.footX + kHelpLayout.lineWidth, kMenuBackStripX);
  for (const char* line : {OptionPageListHelp(), OptionRowKeysHelp()}) {
    EXPECT_LE(hp.text.Measure(line, style).width, kHelpLayout.lineWidth) << line;
  }
  for (int32_t p = 0; p < kOptionPageCount; ++p) {
    const OptionPage& page = GetOptionPage(p);
    for (int32_t r = 0; r < page.rowCount; ++r) {
      SCOPED_TRACE(page.rows[r].label);
      const char* help = OptionRowHelp(page.rows[r].label);
      ASSERT_NE(help, nullptr);
      EXPECT_GT(std::strlen(help), 10u);
      EXPECT_LE(hp.text.Measure(help, style).width, kHelpLayout.lineWidth);
    }
  }
  EXPECT_EQ(OptionRowHelp("No Such Row"), nullptr);
}

// The foot follows the cursor: the keys of the page list, then the row's line and the keys
// of a page.
TEST_F(OptionsFixture, FootDescribesTheRowUnderTheCursor) {
  OptionsScreen screen(ctx);
  screen.Enter();
  auto foot = [&] {
    text.Forget();
    screen.Draw();
    std::vector<std::string> lines;
    for (const testing::DrawnText& d : text.HelpWords()) {
      EXPECT_EQ(d.x, kHelpLayout.footX);
      EXPECT_GE(d.y, kHelpLayout.footFirstLineY);
      lines.push_back(d.text);
    }
    return lines;
  };
  EXPECT_EQ(foot(), std::vector<std::string>{OptionPageListHelp()});
  Press(screen, &MenuInput::decide);  // System, on Displaymode
  EXPECT_EQ(foot(), (std::vector<std::string>{OptionRowHelp("Displaymode"), OptionRowKeysHelp()}));
  Press(screen, &MenuInput::down, 4);
  EXPECT_EQ(foot(), (std::vector<std::string>{OptionRowHelp("Score Save"), OptionRowKeysHelp()}));
  EXPECT_NE(std::string(OptionRowHelp("Score Save")).find("stored"), std::string::npos);
  Press(screen, &MenuInput::cancel);
  EXPECT_EQ(foot(), std::vector<std::string>{OptionPageListHelp()});
}

// The Key Names row (the Draw page's last) switches the PC key names on the play screen's
// keyboard: Off, a play draws the keyboard without them; On again, with the name of each key
// the fresh table sets, exactly as before. The setting goes into koravi.ini.
TEST_F(OptionsFixture, KeyNamesRowTurnsTheNamesOnThePlayKeyboardOffAndOn) {
  testing::ScopedWorkFolder folder("options_key_names");
  testing::CopyGameData(KORAVI_GAME_DIR, folder.Path());
  std::array<platform::Plane, kSkinPlaneCount> planes;
  platform::Plane font;
  PlayRequest request;
  PlayScreen play(
      PlayScreenParts{hp.display, text, &hp.errorLog, ctx.session.settings, request, planes, font});
  play.LoadSkin("skin\\def2oct.txt");
  CompiledSong song;
  ChipStates chips;
  chips.SizeFor(song);
  auto state = std::make_unique<PlayState>();
  ResetPlayState(state.get(), 120);
  const std::string zName = KeyName(0x2C);  // octave 3's c in the fresh table
  ASSERT_FALSE(zName.empty());
  struct Shown {
    bool named;
    platform::Plane frame;
  };
  auto drawPlay = [&] {
    text.Forget();
    play.BeginPlay("");
    Shown shown{text.Find(zName) != nullptr, {}};
    int32_t cursor = 0;
    play.DrawPlayScreen(song, *state, chips, &cursor, 0);
    shown.frame = hp.display.BackBuffer();
    return shown;
  };
  ASSERT_TRUE(ctx.session.settings.keyNamesOnKeyboard);
  const Shown on = drawPlay();

  OptionsScreen screen(ctx);
  screen.Enter();
  Press(screen, &MenuInput::down);  // Draw
  Press(screen, &MenuInput::decide);
  Press(screen, &MenuInput::down, 7);
  const OptionRow& row = GetOptionPage(1).rows[7];
  ASSERT_STREQ(row.label, "Key Names");
  Press(screen, &MenuInput::right);
  EXPECT_FALSE(ctx.session.settings.keyNamesOnKeyboard);
  EXPECT_EQ(RowValueText(row, ctx.session.settings), "Off");
  const std::string ini = WriteIniText(ctx.session.settings, SettingsIniFields());
  EXPECT_NE(ini.find("key_names_on_keyboard = off\n"), std::string::npos) << ini;
  const Shown off = drawPlay();
  Press(screen, &MenuInput::decide);
  EXPECT_TRUE(ctx.session.settings.keyNamesOnKeyboard);
  const Shown again = drawPlay();

  EXPECT_TRUE(on.named);
  EXPECT_FALSE(off.named);
  EXPECT_TRUE(again.named);
  int64_t differ = 0, changedBack = 0;
  for (int32_t y = 0; y < 480; ++y) {
    for (int32_t x = 0; x < 640; ++x) {
      differ += on.frame.Pixel(x, y) != off.frame.Pixel(x, y);
      changedBack += on.frame.Pixel(x, y) != again.frame.Pixel(x, y);
    }
  }
  EXPECT_GT(differ, 100) << "the names are drawn on the keyboard";
  EXPECT_EQ(changedBack, 0);
}

}  // namespace
}  // namespace koravi
