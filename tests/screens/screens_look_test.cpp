// The device and option screens drawn as a player sees them: the default artwork from the
// artwork generator and the real IPA fonts through SDL_ttf. Each frame is kept as a PNG in
// build/tests/screens-png/ for a look, and checked for what a glance at it would catch: text
// where the screen puts it, nothing of one column running into the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "artwork.h"
#include "input/key_names.h"
#include "midi/midi_out.h"
#include "platform/headless/headless_joystick.h"
#include "platform/headless/headless_midi.h"
#include "platform/sdl/sdl_platform.h"
#include "screens/calibration_screen.h"
#include "screens/input_check_screens.h"
#include "screens/key_set_screen.h"
#include "screens/midi_device_screens.h"
#include "screens/music_select.h"
#include "screens/song_records.h"
#include "songs/song_table.h"
#include "platform/input_devices.h"
#include "play/play_screen.h"
#include "records/play_history.h"
#include "screens/option_help.h"
#include "screens/path_select.h"
#include "screens/options_screen.h"
#include "screens/screen_help.h"
#include "screens/screen_layouts.h"
#include "screens/screens.h"
#include "screens/screen_test_support.h"

namespace koravi {
namespace {

using platform::HeadlessPlatform;
using platform::Plane;

// Columns x0..x1-1 of rows y0..y1-1 that hold a pixel of `rgb`.
std::vector<int32_t> InkColumns(const Plane& p, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                                uint32_t rgb) {
  std::vector<int32_t> columns;
  for (int32_t x = x0; x < x1; ++x) {
    for (int32_t y = y0; y < y1; ++y) {
      if (p.Pixel(x, y) == rgb) {
        columns.push_back(x);
        break;
      }
    }
  }
  return columns;
}

constexpr uint32_t kWhite = platform::Rgb(255, 255, 255);

struct LookFixture : ::testing::Test {
  LookFixture() : log("screens_look_ErrorLog.txt"), text(log), ctx(hp.View()) {
    testing::SetUpMenuDevices(ctx, hp);
    hp.view.Use(text);
    ctx.assets.images[kImageMenuBack] = artgen::DrawMenuBack();
    ctx.assets.images[kImageMenuBack].SetColorKey(0);
  }
  void SetUp() override {
    if (text.FontPath(platform::FontFace::Gothic).empty()) GTEST_SKIP() << "no IPA font";
  }
  const Plane& Back() { return hp.display.BackBuffer(); }

  HeadlessPlatform hp;
  platform::ErrorLog log;
  platform::SdlTextRenderer text;
  platform::VirtualJoystickSystem sticks;
  platform::ScriptedMidiInputPorts inPorts{{"USB Keystation 61", "Midi Through Port-0"}};
  platform::RecordingMidiOutputPorts outPorts{
      [] { return 0; },
      nullptr,
      {"Midi Through:Midi Through Port-0 14:0", "FLUID Synth (4012):Synth input port",
       "USB MIDI Interface"}};
  GameContext ctx;
};

TEST_F(LookFixture, OptionsScreen) {
  OptionsScreen screen(ctx);
  screen.Enter();
  MenuInput down;
  down.down = true;
  MenuInput decide;
  decide.decide = true;
  screen.Act(down), screen.Act(down);  // Play
  screen.Act(decide);
  screen.Act(down), screen.Act(down), screen.Act(down);  // Tight Judge
  screen.Draw();
  EXPECT_TRUE(testing::KeepFrame(Back(), "options_play"));
  // The stars sit left of the headings and labels they point at.
  const OptionsLayout& at = kOptionsLayout;
  const int32_t h = at.text.height;
  for (auto [starX, textX, y] : {std::tuple{at.pageStarX, at.pageNameX, at.LineY(2)},
                                 std::tuple{at.rowStarX, at.rowLabelX, at.LineY(3)}}) {
    const std::vector<int32_t> star = InkColumns(Back(), starX, textX, y, y + h, kWhite);
    ASSERT_FALSE(star.empty()) << starX;
    const std::vector<int32_t> word = InkColumns(Back(), textX, textX + 40, y, y + h, kWhite);
    ASSERT_FALSE(word.empty());
    EXPECT_LT(star.back(), word.front()) << "star at " << starX << " runs into its text";
  }
  // The longest label ends before the value column; the longest value before the keyboard
  // strip on the right of the background.
  screen.Enter();
  screen.Act(down), screen.Act(down), screen.Act(decide);
  screen.Draw();
  const std::vector<int32_t> label = InkColumns(Back(), at.rowLabelX, at.rowValueX, at.LineY(1),
                                                at.LineY(1) + h, kWhite);  // Force Terminate
  ASSERT_FALSE(label.empty());
  EXPECT_LT(label.back(), at.rowValueX - 4);
  ctx.session.settings.difficult = Difficulty::kSuddenDeath;
  screen.Draw();
  const std::vector<int32_t> value =
      InkColumns(Back(), at.rowValueX, 640, at.LineY(0), at.LineY(0) + h, kWhite);  // SuddenDeath
  ASSERT_FALSE(value.empty());
  EXPECT_LT(value.back(), kMenuBackStripX);
}

// The sound test's verdict after taps about 48 ms late: the lines end left of the keyboard
// strip of the background.
TEST_F(LookFixture, CalibrationVerdict) {
  CalibrationRun run(CalibrationTest::kSound, BeatTrack{}, 0);
  const int32_t jitter[] = {0, 7, -5, 12, -9, 3, -2, 6, -11, 4, 180, -6};
  for (int32_t b = 0; b < run.BeatCount(); ++b) run.Tap(run.BeatMs(b) + 48 + jitter[b % 12]);
  ASSERT_TRUE(run.Verdict().usable);
  DrawCalibrationVerdict(ctx, run, false);
  EXPECT_TRUE(testing::KeepFrame(Back(), "calibration"));
  const CalibrationLayout& at = kCalibrationLayout;
  const std::vector<int32_t> ink =
      InkColumns(Back(), 0, 640, at.textTop, at.textTop + 6 * at.lineHeight, kWhite);
  ASSERT_FALSE(ink.empty());
  EXPECT_LT(ink.back(), kMenuBackStripX);
}

// The choice of tests: the words under it and the offsets in force, at their widest, end left
// of the keyboard strip too.
TEST_F(LookFixture, CalibrationMenu) {
  ctx.session.settings.inputOffset = -300;
  ctx.session.settings.audioOffset = -300;
  ctx.session.settings.displayOffset = -300;
  DrawCalibrationMenu(ctx);
  EXPECT_TRUE(testing::KeepFrame(Back(), "calibration_menu"));
  const CalibrationLayout& at = kCalibrationLayout;
  const int32_t notesTop = at.textTop + at.menuNotesLine * at.lineHeight;
  const std::vector<int32_t> words =
      InkColumns(Back(), 0, 640, notesTop, notesTop + 6 * at.lineHeight, kWhite);
  ASSERT_FALSE(words.empty());
  EXPECT_LT(words.back(), kMenuBackStripX);
  const int32_t offsetsTop = notesTop + 6 * at.lineHeight;
  const std::vector<int32_t> offsets =
      InkColumns(Back(), 0, 640, offsetsTop, offsetsTop + at.lineHeight,
                 platform::RgbFromColorref(at.offsetsColor));
  ASSERT_FALSE(offsets.empty());
  EXPECT_LT(offsets.back(), kMenuBackStripX);
}

// Every row's description in the real font fits the foot whole, and its ink ends left of
// the keyboard strip.
TEST_F(LookFixture, OptionDescriptionsFitInTheRealFont) {
  const platform::TextStyle style = HelpTextStyle();
  for (int32_t p = 0; p < kOptionPageCount; ++p) {
    const OptionPage& page = GetOptionPage(p);
    for (int32_t r = 0; r < page.rowCount; ++r) {
      const char* help = OptionRowHelp(page.rows[r].label);
      ASSERT_NE(help, nullptr) << page.rows[r].label;
      EXPECT_LE(text.Measure(help, style).width, kHelpLayout.lineWidth) << help;
    }
  }
  for (int32_t r = 0; r < kTimingRowCount; ++r) {
    EXPECT_LE(text.Measure(TimingKeysHelp(r), style).width, kHelpLayout.lineWidth)
        << TimingKeysHelp(r);
  }
  OptionsScreen screen(ctx);
  screen.Enter();
  MenuInput decide;
  decide.decide = true;
  screen.Act(decide);
  MenuInput down;
  down.down = true;
  for (int i = 0; i < 4; ++i) screen.Act(down);  // Score Save
  screen.Draw();
  EXPECT_TRUE(testing::KeepFrame(Back(), "options_system"));
  const int32_t y = kHelpLayout.footFirstLineY;
  const std::vector<int32_t> ink =
      InkColumns(Back(), 0, 640, y, y + 16, platform::RgbFromColorref(kHelpLayout.lineColor));
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.front(), kHelpLayout.footX);
  EXPECT_LT(ink.back(), kMenuBackStripX);
}

TEST_F(LookFixture, KeySetScreen) {
  KeySetScreen screen(ctx);
  ctx.session.settings.keyAssignment[KeySetCellSlot(4, 0)] = 0x10;  // Q on Oct 4 c
  ctx.session.settings.keyAssignment[KeySetCellSlot(4, 1)] = 0x9D;  // rCT
  ctx.session.settings.keyAssignment[KeySetCellSlot(7, 2)] = 0xCD;  // RGT
  screen.Enter();
  hp.keyboard.Press(0x2A);
  hp.keyboard.Press(0x2C);
  ctx.services.keyboard->Update();
  screen.Act();
  hp.keyboard.Tap(platform::dik::kDown);
  ctx.services.keyboard->Update();
  screen.Act();
  hp.keyboard.Tap(platform::dik::kReturn);
  ctx.services.keyboard->Update();
  screen.Act();
  hp.keyboard.Tap(0x1E);  // A into Oct 1 c
  ctx.services.keyboard->Update();
  screen.Act();
  screen.Draw();
  EXPECT_TRUE(testing::KeepFrame(Back(), "key_set"));
  // Each caption word of the wheel row ends before the cell it names.
  const KeySetLayout& k = kKeySetLayout;
  int32_t from = k.captionX;
  for (int32_t cell : k.wheelCellX) {
    const std::vector<int32_t> word =
        InkColumns(Back(), from, cell, k.wheelY + 2, k.wheelY + 16, kWhite);
    ASSERT_FALSE(word.empty()) << cell;
    EXPECT_LT(word.back(), cell) << cell;
    from = cell + 24;
  }
}

TEST_F(LookFixture, KmControllerScreen) {
  const int32_t one = sticks.Add(32);
  hp.view.Use(sticks);
  ctx.services.km1 = std::make_unique<KmController>(sticks);
  ctx.services.km2 = std::make_unique<KmController>(sticks);
  KmControllerScreen screen(ctx);
  screen.Enter();
  sticks.SetButton(one, 4, true);
  sticks.SetButton(one, 20, true);
  screen.Draw();
  EXPECT_TRUE(testing::KeepFrame(Back(), "km_controller"));
  // "e :1" of column 4 ends before column 5 begins.
  const InputCheckLayout& at = kInputCheckLayout;
  const std::vector<int32_t> cell =
      InkColumns(Back(), at.CellX(4), at.CellX(5), 0, at.text.height, kWhite);
  ASSERT_FALSE(cell.empty());
  EXPECT_LT(cell.back(), at.CellX(5));
}

TEST_F(LookFixture, MidiInputCheckScreen) {
  ctx.services.midiKeyboard = std::make_unique<MidiKeyboardInput>(inPorts);
  ctx.services.midiKeyboard->OpenAll();
  inPorts.Send(0, 0x90 | 60 << 8 | 127 << 16);
  inPorts.Send(0, 0x90 | 64 << 8 | 88 << 16);
  inPorts.Send(0, 0xE0 | 0 << 8 | 0x60 << 16);
  MidiInputCheckScreen screen(ctx);
  screen.Draw();
  EXPECT_TRUE(testing::KeepFrame(Back(), "midi_input_check"));
  // The widest entry, "c :127" in column 0 of row 3, keeps out of column 1.
  const InputCheckLayout& at = kInputCheckLayout;
  const std::vector<int32_t> cell =
      InkColumns(Back(), 0, at.CellX(1), at.LineY(3), at.LineY(3) + at.text.height, kWhite);
  ASSERT_FALSE(cell.empty());
  EXPECT_LT(cell.back(), at.CellX(1));
}

TEST_F(LookFixture, MidiDeviceScreens) {
  ctx.services.midiOut = std::make_unique<MidiOut>(outPorts);
  ctx.services.midiKeyboard = std::make_unique<MidiKeyboardInput>(inPorts);
  MenuInput down;
  down.down = true;
  for (MidiDeviceSide side : {MidiDeviceSide::kOutput, MidiDeviceSide::kInput}) {
    MidiDeviceScreen screen(ctx, side);
    screen.Enter();
    screen.Act(down);
    screen.Draw();
    const bool output = side == MidiDeviceSide::kOutput;
    EXPECT_TRUE(testing::KeepFrame(Back(), output ? "midi_output_device" : "midi_input_device"));
    const int32_t line = kMidiDeviceLayout.lineHeight;
    EXPECT_FALSE(InkColumns(Back(), 0, 100, 0, line, kWhite).empty());
    EXPECT_EQ(Back().Pixel(0, line), platform::Rgb(192, 0, 0));
  }
}

// The ranking with its heading and plays, and the folder choice with its words: the help
// words start where the layout puts them and end left of the keyboard strip.
TEST_F(LookFixture, RankingAndFolderChoice) {
  for (const char* title :
       {"Ode to Joy", "Canon in D", "Ode to Joy", "Greensleeves", "Ode to Joy", "Canon in D"}) {
    ctx.session.playHistory.Add(title, 0);
  }
  {
    testing::FrameScript script(hp, hp.app.PumpCount() + 50);
    script.TapAfter(3, platform::dik::kReturn);
    EXPECT_EQ(RunRanking(ctx), Scene::kMainMenu);
  }
  EXPECT_TRUE(testing::KeepFrame(hp.display.LastFrame(), "ranking"));
  const uint32_t helpInk = platform::RgbFromColorref(kHelpLayout.lineColor);
  const std::vector<int32_t> plays = InkColumns(hp.display.LastFrame(), 0, 640, 48, 64, helpInk);
  ASSERT_FALSE(plays.empty());  // "3 plays" beside the first line
  EXPECT_LT(plays.back(), kMenuBackStripX);
  const uint32_t headingInk = platform::RgbFromColorref(kHelpLayout.headingColor);
  const std::vector<int32_t> heading =
      InkColumns(hp.display.LastFrame(), 0, 640, 14, 38, headingInk);
  ASSERT_FALSE(heading.empty());
  EXPECT_LT(heading.back(), kMenuBackStripX);

  hp.display.BackBuffer().Clear(0);
  hp.display.BackBuffer().Blt(0, 0, ctx.assets.images[kImageMenuBack]);
  DrawPathSelect(ctx, hp.display.BackBuffer(),
                 {"[boot folder]", "songs\\classics", "/home/player/Music/piano songs"}, 1);
  EXPECT_TRUE(testing::KeepFrame(Back(), "change_path"));
  for (int32_t y = kHelpLayout.footFirstLineY; y < kHelpLayout.footFirstLineY + 3 * 18; y += 18) {
    const std::vector<int32_t> ink = InkColumns(Back(), 0, 640, y, y + 16, helpInk);
    ASSERT_FALSE(ink.empty()) << y;
    EXPECT_GE(ink.front(), kHelpLayout.footX) << y;
    EXPECT_LT(ink.back(), kMenuBackStripX) << y;
  }
}

// The lyric plate holds its words whole in the real font: the descenders of "gjpqy" reach
// as low in the plate (with its outline one row lower) as in the same words drawn on a
// page of room, and the plate's last row stays free.
TEST_F(LookFixture, LyricPlateKeepsDescenders) {
  std::array<Plane, kSkinPlaneCount> planes;
  Plane font;
  PlayRequest request;
  PlayScreen screen(
      PlayScreenParts{hp.display, text, &log, ctx.session.settings, request, planes, font});
  const std::string words = "gjpqy Jg";
  screen.SetWord(words);
  const Plane& plate = screen.WordPlate();
  ASSERT_FALSE(plate.Empty());
  auto lowestInk = [](const Plane& p) {
    for (int32_t y = p.Height() - 1; y >= 0; --y) {
      for (int32_t x = 0; x < p.Width(); ++x) {
        if (p.Pixel(x, y) != 0) return y;
      }
    }
    return -1;
  };
  platform::TextStyle style;
  style.face = platform::FontFace::PGothic;
  style.height = 24;
  style.weight = 300;
  Plane page;
  page.Create(plate.Width() + 8, 80);
  page.Clear(0);
  text.Draw(page, 1, 1, words, style);  // the plate's own text position
  const int32_t expected = lowestInk(page);
  ASSERT_GT(expected, 1 + 24 / 2);  // there are descenders to keep
  // The outline copies reach one row lower than the text, and still inside the plate.
  EXPECT_EQ(lowestInk(plate), expected + 1);
  EXPECT_LT(expected + 1, plate.Height() - 1);
}

// The music select in the real font on the default artwork: a song with octaves beyond the
// PC keys has its coverage line end left of the song list's frame, and the path's letters
// keep their descenders above the foot of the details plate.
TEST_F(LookFixture, MusicSelectCoverageAndPathFit) {
  testing::ScopedWorkFolder folder("look_select");
  std::filesystem::create_directories("songs/wide_song");
  std::ofstream("songs/wide_song/wide_song.pms")
      << "#title Wide\n#start\nm1 o1 l4 c o2 d o3 e o5 g_\n#\n";
  auto song = std::make_unique<SongEntry>();
  song->title = "Wide";
  song->folder = "songs/wide_song/";
  song->fileName = "wide_song.pms";
  ctx.session.songs.entries[ctx.session.songCount++] = std::move(song);
  ctx.assets.images[kImageSelectBack] = artgen::DrawSelectBack();
  ctx.assets.images[kImageSelectObject] = artgen::DrawSelectParts();
  ctx.assets.images[kImageSelectObject].SetColorKey(0);
  SessionSongRecords records;
  MusicSelect select(ctx, records);
  select.Enter();
  select.Draw();
  EXPECT_TRUE(testing::KeepFrame(Back(), "music_select_wide"));
  const MusicSelectLayout& at = kMusicSelectLayout;
  ASSERT_EQ(select.CoverageLine(),
            "Octaves 1 2 5 have no keys: KEY SET, MIDI keyboard, Auto Shift");
  const platform::TextStyle coverage = at.coverage;
  const std::vector<int32_t> ink =
      InkColumns(Back(), 0, 640, at.coverageY, at.coverageY + coverage.height, kWhite);
  ASSERT_FALSE(ink.empty());
  EXPECT_LT(ink.back(), at.coverageX + at.coverageWidth);
  EXPECT_LE(at.coverageX + at.coverageWidth, 406);  // the list's frame
  // Under the path's box the panel is still its pale inside, not its dark edge.
  const int32_t pathHeight = text.Measure("songs/wide_song/wide_song.pms", at.path).height;
  ASSERT_LE(at.pathY + pathHeight, at.infoHeight);
  const Plane& parts = ctx.assets.images[kImageSelectObject];
  for (int32_t y = at.pathY; y < at.pathY + pathHeight - 1; ++y) {
    const uint32_t rgb = parts.Pixel(at.panelPiece.left + 160, at.panelPiece.top + y);
    EXPECT_GT(rgb & 0xFF, 0xC0u) << "panel row " << y;  // pale: blue channel high
    EXPECT_GT((rgb >> 8) & 0xFF, 0xC0u) << "panel row " << y;
  }
}

}  // namespace
}  // namespace koravi
