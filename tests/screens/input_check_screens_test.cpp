// The KM Controller and MIDI input check screens on headless devices: the controller search
// on entry, the live key, button and wheel states in both layouts, "Can't find KM
// Controller." for a missing one, the MIDI notes 24..107 and the pitch bend, and Escape.
#include "screens/input_check_screens.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "platform/headless/headless_joystick.h"
#include "platform/headless/headless_midi.h"
#include "platform/input_devices.h"
#include "screens/screen_test_support.h"
#include "screens/screen_layouts.h"
#include "screens/screens.h"

namespace koravi {
namespace {

// Where the checks' grid puts column c and line n.
int32_t Cell(int32_t c) { return kInputCheckLayout.CellX(c); }
int32_t Line(int32_t n) { return kInputCheckLayout.LineY(n); }

using platform::HeadlessPlatform;
using testing::FrameScript;
using testing::PlacedText;
namespace dik = platform::dik;

constexpr const char* kNoController = "Can't find KM Controller.";

struct CheckFixture : ::testing::Test {
  CheckFixture() : ctx(hp.View()), text(hp.text) {
    testing::SetUpMenuDevices(ctx, hp);
    hp.view.Use(text);
    ctx.services.km1 = std::make_unique<KmController>(sticks);
    ctx.services.km2 = std::make_unique<KmController>(sticks);
    ctx.services.midiKeyboard = std::make_unique<MidiKeyboardInput>(midiPorts);
    ctx.services.midiKeyboard->OpenAll();
  }
  // The texts of one frame drawn by `draw`.
  template <typename Screen>
  void DrawOnce(Screen& screen) {
    text.Forget();
    screen.Draw();
  }
  HeadlessPlatform hp;
  platform::VirtualJoystickSystem sticks;
  platform::ScriptedMidiInputPorts midiPorts{{"Keys 1", "Keys 2"}};
  GameContext ctx;
  PlacedText text;
};

TEST_F(CheckFixture, WithoutControllersBothBlocksSayNoneWasFound) {
  sticks.Add(16);  // too few buttons to count as a KM Controller
  KmControllerScreen screen(ctx);
  screen.Enter();
  DrawOnce(screen);
  EXPECT_EQ(text.At(0, 0), std::vector<std::string>{kNoController});
  EXPECT_EQ(text.At(0, Line(5)), std::vector<std::string>{kNoController});
  EXPECT_EQ(text.Drawn().size(), 2u);
}

// A controller plugged in after start-up is found when the screen is entered.
TEST_F(CheckFixture, EntrySearchesAgainAndTheSecondStartsAfterTheFirst) {
  KmControllerScreen screen(ctx);
  const int32_t small = sticks.Add(8);
  const int32_t first = sticks.Add(32);
  screen.Enter();
  EXPECT_EQ(ctx.services.km1->JoystickId(), first);
  EXPECT_EQ(ctx.services.km2->JoystickId(), -1);
  DrawOnce(screen);
  EXPECT_EQ(text.At(0, Line(5)), std::vector<std::string>{kNoController});
  const int32_t second = sticks.Add(40);
  screen.Enter();
  EXPECT_EQ(ctx.services.km1->JoystickId(), first);
  EXPECT_EQ(ctx.services.km2->JoystickId(), second);
  EXPECT_NE(small, first);
}

TEST_F(CheckFixture, ShowsEveryKeyButtonAndWheelOfBothControllers) {
  const int32_t one = sticks.Add(32), two = sticks.Add(32);
  KmControllerScreen screen(ctx);
  screen.Enter();
  sticks.SetButton(one, 0, true);   // key 0 (c)
  sticks.SetButton(one, 14, true);  // key 13 (second octave c+)
  sticks.SetButton(one, 20, true);  // Start
  sticks.SetButton(one, 27, true);  // Wheel Down
  sticks.SetButton(two, 13, true);  // Select
  sticks.SetButton(two, 26, true);  // Wheel Up
  sticks.SetButton(two, 25, true);  // key 23 (second octave b)
  DrawOnce(screen);
  EXPECT_EQ(text.At(0, 0), std::vector<std::string>{"c :1"});
  EXPECT_EQ(text.At(Cell(1), 0), std::vector<std::string>{"c+:0"});
  EXPECT_EQ(text.At(Cell(1), Line(1)), std::vector<std::string>{"c+:1"});
  EXPECT_EQ(text.At(Cell(11), Line(1)), std::vector<std::string>{"b :0"});
  EXPECT_EQ(text.At(0, Line(2)), std::vector<std::string>{"START:1 SELECT:0"});
  EXPECT_EQ(text.At(0, Line(3)), std::vector<std::string>{"WHEEL UP:0 WHEEL DOWN:1"});
  EXPECT_EQ(text.At(0, Line(5)), std::vector<std::string>{"c :0"});
  EXPECT_EQ(text.At(Cell(11), Line(6)), std::vector<std::string>{"b :1"});
  EXPECT_EQ(text.At(0, Line(7)), std::vector<std::string>{"START:0 SELECT:1"});
  EXPECT_EQ(text.At(0, Line(8)), std::vector<std::string>{"WHEEL UP:1 WHEEL DOWN:0"});
  EXPECT_EQ(text.Drawn().size(), 2u * (24 + 2));
  for (const testing::DrawnText& d : text.Drawn()) {
    EXPECT_EQ(d.style.height, 16);
    EXPECT_EQ(d.style.weight, 300);
    EXPECT_TRUE(d.style.shadow);
    EXPECT_FALSE(d.style.opaque);
    EXPECT_EQ(d.style.color, 0xFFFFFFu);
  }
  EXPECT_TRUE(testing::KeepFrame(hp.display.BackBuffer(), "km_controller_headless"));
}

// Buttons 0..5 all down: read shifted, every role 6 buttons up and the wheels never pressed.
TEST_F(CheckFixture, ShiftedLayoutMovesTheRolesAndLosesTheWheels) {
  const int32_t one = sticks.Add(40);
  KmControllerScreen screen(ctx);
  screen.Enter();
  for (int32_t b = 0; b < 6; ++b) sticks.SetButton(one, b, true);
  sticks.SetButton(one, 6, true);   // key 0 in the shifted layout
  sticks.SetButton(one, 26, true);  // Start in the shifted layout
  sticks.SetButton(one, 33, true);  // would be Wheel Down; unreadable
  DrawOnce(screen);
  EXPECT_EQ(text.At(0, 0), std::vector<std::string>{"c :1"});        // button 6
  EXPECT_EQ(text.At(Cell(1), 0), std::vector<std::string>{"c+:0"});  // button 7
  EXPECT_EQ(text.At(Cell(5), 0), std::vector<std::string>{"f :0"});  // button 11, not 5
  EXPECT_EQ(text.At(0, Line(2)), std::vector<std::string>{"START:1 SELECT:0"});
  EXPECT_EQ(text.At(0, Line(3)), std::vector<std::string>{"WHEEL UP:0 WHEEL DOWN:0"});
}

TEST_F(CheckFixture, MidiCheckShowsNotes24To107AndTheBendWhateverTheSettings) {
  ctx.session.settings.midiInput = 0;       // polled all the same
  ctx.session.settings.midiInputBase = 60;  // not used here
  midiPorts.Send(0, 0x90 | 24 << 8 | 100 << 16);
  midiPorts.Send(1, 0x93 | 107 << 8 | 7 << 16);
  midiPorts.Send(0, 0x90 | 23 << 8 | 50 << 16);   // below the table
  midiPorts.Send(0, 0x90 | 108 << 8 | 50 << 16);  // above it
  midiPorts.Send(0, 0x90 | 61 << 8 | 90 << 16);
  midiPorts.Send(0, 0x90 | 61 << 8 | 0 << 16);  // velocity 0 releases
  midiPorts.Send(0, 0xE0 | 0x7F << 8 | 0x7F << 16);
  MidiInputCheckScreen screen(ctx);
  DrawOnce(screen);
  EXPECT_EQ(text.At(0, 0), std::vector<std::string>{"c :100"});
  EXPECT_EQ(text.At(Cell(11), Line(6)), std::vector<std::string>{"b :7"});
  EXPECT_EQ(text.At(Cell(1), Line(3)), std::vector<std::string>{"c+:0"});  // note 61
  EXPECT_EQ(text.At(0, Line(7)), std::vector<std::string>{"Pitchbend:16383 "});
  EXPECT_EQ(text.Drawn().size(), 7u * 12 + 1);
  std::vector<std::string> names;
  for (int32_t c = 0; c < 12; ++c) names.push_back(text.At(Cell(c), Line(1))[0].substr(0, 2));
  EXPECT_EQ(names, (std::vector<std::string>{"c ", "c+", "d ", "d+", "e ", "f ", "f+", "g ", "g+",
                                             "a ", "a+", "b "}));
  midiPorts.Send(0, 0xE0 | 0 << 8 | 0x40 << 16);
  DrawOnce(screen);
  EXPECT_EQ(text.At(0, Line(7)), std::vector<std::string>{"Pitchbend:8192 "});
  EXPECT_TRUE(testing::KeepFrame(hp.display.BackBuffer(), "midi_input_check_headless"));
}

// No MIDI input port open (none on the machine, or none could be opened): the screen shows
// no bend value, since the centre the state rests at would look like a reading.
TEST_F(CheckFixture, MidiCheckShowsNoBendWithoutAnOpenPort) {
  ctx.services.midiKeyboard = std::make_unique<MidiKeyboardInput>(platform::NoMidiInputPorts());
  ctx.services.midiKeyboard->OpenAll();
  MidiInputCheckScreen screen(ctx);
  DrawOnce(screen);
  EXPECT_EQ(text.At(0, Line(7)), std::vector<std::string>{"Pitchbend: no MIDI input port is open"});
  EXPECT_EQ(text.At(0, 0), std::vector<std::string>{"c :0"});  // the notes are still shown
}

TEST_F(CheckFixture, EscapeLeavesBothScreensOnlyAfterAGoodKeyboardRead) {
  using ScreenRun = int32_t (*)(GameContext&);
  for (ScreenRun run : {ScreenRun{RunKmControllerSetUp}, ScreenRun{RunInputTest}}) {
    FrameScript script(hp, hp.app.PumpCount() + 100);
    script.After(2, [&] {
      hp.keyboard.SetFailing(true);
      hp.keyboard.Press(dik::kEscape);
    });
    script.After(6, [&] { hp.keyboard.SetFailing(false); });
    script.After(8, [&] { hp.keyboard.Release(dik::kEscape); });
    const int64_t start = hp.app.PumpCount();
    const int64_t presents = hp.display.PresentCount();
    EXPECT_EQ(run(ctx), 0);
    EXPECT_FALSE(script.LimitReached());
    EXPECT_EQ(hp.app.PumpCount() - start, 6);  // left in the frame the read came back
    EXPECT_EQ(hp.display.PresentCount() - presents, 5);
  }
  FrameScript closing(hp, hp.app.PumpCount() + 100);
  closing.CloseAfter(3);
  EXPECT_EQ(RunInputTest(ctx), 0);
  EXPECT_FALSE(closing.LimitReached());
}

// The foot of both checks: the heading, how to read the screen, and what is missing in
// plain words (no controller, only one, no MIDI port, MIDI Input off); held keys are lit.
TEST_F(CheckFixture, HelpWordsSayWhatIsMissingAndHeldKeysAreLit) {
  auto words = [&] {
    std::string all;
    for (const testing::DrawnText& d : text.HelpWords()) all += d.text + "|";
    return all;
  };
  KmControllerScreen km(ctx);
  km.Enter();
  DrawOnce(km);
  EXPECT_NE(words().find("KM CONTROLLER CHECK|"), std::string::npos);
  EXPECT_NE(words().find("No KM Controller found"), std::string::npos);
  const int32_t one = sticks.Add(32);
  km.Enter();
  sticks.SetButton(one, 4, true);  // KM key 4, e, of the lower row
  DrawOnce(km);
  EXPECT_EQ(words().find("No KM Controller found"), std::string::npos);
  EXPECT_NE(words().find("KM Controller 2 not found"), std::string::npos);
  const platform::Plane& back = hp.display.BackBuffer();
  EXPECT_EQ(back.Pixel(Cell(4), 0), platform::Rgb(127, 0, 0));  // e's cell lit
  EXPECT_NE(back.Pixel(Cell(5), 0), platform::Rgb(127, 0, 0));
  sticks.Add(32);
  km.Enter();
  DrawOnce(km);
  EXPECT_EQ(words().find("not found"), std::string::npos);

  MidiInputCheckScreen midi(ctx);
  ctx.session.settings.midiInput = true;
  DrawOnce(midi);
  EXPECT_NE(words().find("MIDI INPUT CHECK|"), std::string::npos);
  EXPECT_EQ(words().find("No MIDI port found"), std::string::npos);
  EXPECT_EQ(words().find("MIDI Input is Off"), std::string::npos);
  ctx.session.settings.midiInput = false;
  DrawOnce(midi);
  EXPECT_NE(words().find("MIDI Input is Off"), std::string::npos);
  platform::ScriptedMidiInputPorts none{{}};
  ctx.services.midiKeyboard = std::make_unique<MidiKeyboardInput>(none);
  DrawOnce(midi);
  EXPECT_NE(words().find("No MIDI port found"), std::string::npos);
  ctx.services.midiKeyboard.reset();  // before the ports it reads go
}

}  // namespace
}  // namespace koravi
