// The two MIDI device screens on headless ports: the lists with 0, 3 and 20 ports, the
// cursor's steps and bounds, the choice stored in midiOutDevice / midiInDevice (and the
// input re-selected at once), Cancel, re-entry on line 0, and what a frame shows.
#include "screens/midi_device_screens.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "midi/midi_out.h"
#include "platform/headless/headless_midi.h"
#include "platform/input_devices.h"
#include "screens/screen_test_support.h"
#include "screens/screen_layouts.h"
#include "screens/screens.h"

namespace koravi {
namespace {

// The y of list line n.
int32_t Line(int32_t n) { return kMidiDeviceLayout.lineHeight * n; }

using platform::HeadlessPlatform;
using testing::FrameScript;
using testing::PlacedText;
namespace dik = platform::dik;

std::vector<std::string> PortNames(int32_t n) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < n; ++i) names.push_back("Port " + std::to_string(i));
  return names;
}

// The same port list on both sides. The ports outlive the context's devices.
struct DeviceFixture : ::testing::Test {
  // Ends with an empty port list, so both MIDI services exist before a test begins. Tests that
  // need ports call Plug again.
  DeviceFixture() {
    testing::SetUpMenuDevices(ctx, hp);
    hp.view.Use(text);
    Plug(PortNames(0));
  }
  // Replaces the ports and the devices on both sides, so one test can go through several port
  // counts.
  void Plug(std::vector<std::string> names) {
    // The devices hold on to the ports they were built with, and assigning outPorts and inPorts
    // below destroys the old ones. The devices therefore have to go first.
    ctx.services.midiOut.reset();
    ctx.services.midiKeyboard.reset();
    outPorts =
        std::make_unique<platform::RecordingMidiOutputPorts>([] { return 0; }, nullptr, names);
    inPorts = std::make_unique<platform::ScriptedMidiInputPorts>(names);
    ctx.services.midiOut = std::make_unique<MidiOut>(*outPorts);
    ctx.services.midiKeyboard = std::make_unique<MidiKeyboardInput>(*inPorts);
    // The input side starts with every port open, which is the state the input tests count from.
    ctx.services.midiKeyboard->OpenAll();
  }
  // The pointer to member lets the case tables below name a command as data. One flag is set and
  // the others keep their defaults.
  MenuInput Command(bool MenuInput::*flag) {
    MenuInput in;
    in.*flag = true;
    return in;
  }
  // Runs the screen with `keys` tapped in turn; returns its result.
  int32_t Run(MidiDeviceSide side, std::initializer_list<uint8_t> keys) {
    // The platform keeps counting pumps across the runs of a test, so the limit is set from the
    // present count. Reaching it would mean the keys did not make the screen return by itself.
    FrameScript script(hp, hp.app.PumpCount() + 200);
    testing::TapInTurn(script, keys);
    const int32_t result =
        side == MidiDeviceSide::kOutput ? RunMidiOutputDevice(ctx) : RunMidiInputDevice(ctx);
    EXPECT_FALSE(script.LimitReached());
    return result;
  }

  // Order matters here: ctx and text are built from hp, and members are destroyed in reverse, so
  // ctx and its devices go before inPorts and outPorts, and hp goes last.
  HeadlessPlatform hp;
  std::unique_ptr<platform::RecordingMidiOutputPorts> outPorts;
  std::unique_ptr<platform::ScriptedMidiInputPorts> inPorts;
  GameContext ctx{hp.View()};
  PlacedText text{hp.text};
};

TEST_F(DeviceFixture, WithNoPortsOnlyTheFixedEntryIsListedAndChoosingItStoresMinusOne) {
  struct Case {
    MidiDeviceSide side;
    const char* fixed;
    int32_t Settings::*field;
  };
  const Case cases[] = {
      {MidiDeviceSide::kOutput, "MIDI Mapper", &Settings::midiOutDevice},
      {MidiDeviceSide::kInput, "All Input", &Settings::midiInDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixed);
    MidiDeviceScreen screen(ctx, c.side);
    screen.Enter();
    EXPECT_EQ(screen.Lines(), std::vector<std::string>{c.fixed});
    // A value other than -1 beforehand, so the check below proves that the screen wrote the field.
    ctx.session.settings.*c.field = 4;
    EXPECT_EQ(Run(c.side, {dik::kDown, dik::kPrior, dik::kNext, dik::kReturn}), kMidiDeviceChosen);
    EXPECT_EQ(ctx.session.settings.*c.field, -1);
  }
}

TEST_F(DeviceFixture, TwentyPortsListTheFirstFifteenWithNamesCutTo31Characters) {
  std::vector<std::string> names = PortNames(20);
  names[2] = "Midi Through:Midi Through Port-0 14:0";  // 37 characters
  Plug(names);
  for (MidiDeviceSide side : {MidiDeviceSide::kOutput, MidiDeviceSide::kInput}) {
    MidiDeviceScreen screen(ctx, side);
    screen.Enter();
    // The fixed entry and 15 ports; ports 15 to 19 are not listed.
    ASSERT_EQ(screen.Lines().size(), 16u);
    EXPECT_EQ(screen.Lines()[1], "Port 0");
    EXPECT_EQ(screen.Lines()[3], "Midi Through:Midi Through Port-");
    EXPECT_EQ(screen.Lines()[15], "Port 14");
    // PageDown twice from the top stops on the last listed port.
    EXPECT_FALSE(screen.Act(Command(&MenuInput::pageDown)));
    EXPECT_EQ(screen.Cursor(), 10);
    EXPECT_FALSE(screen.Act(Command(&MenuInput::pageDown)));
    // The second page step would reach 10 + 10 = 20 and is clamped to the last line, 15.
    EXPECT_EQ(screen.Cursor(), 15);
  }
  EXPECT_EQ(Run(MidiDeviceSide::kOutput, {dik::kNext, dik::kNext, dik::kNext, dik::kReturn}),
            kMidiDeviceChosen);
  EXPECT_EQ(ctx.session.settings.midiOutDevice, 14);
}

TEST_F(DeviceFixture, CursorStepsAndClampsToTheList) {
  Plug(PortNames(3));
  struct Case {
    const char* what;
    std::vector<bool MenuInput::*> steps;
    int32_t cursor;
  };
  const Case cases[] = {
      {"PageDown from line 0 lands on the last", {&MenuInput::pageDown}, 3},
      {"Up on line 0 stays", {&MenuInput::up}, 0},
      {"Down, Down", {&MenuInput::down, &MenuInput::down}, 2},
      {"Down past the end",
       {&MenuInput::down, &MenuInput::down, &MenuInput::down, &MenuInput::down},
       3},
      {"PageUp from line 3", {&MenuInput::pageDown, &MenuInput::pageUp}, 0},
      {"PageDown then Up", {&MenuInput::pageDown, &MenuInput::up}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MidiDeviceScreen screen(ctx, MidiDeviceSide::kOutput);
    screen.Enter();
    // Act gets one command per call, as in separate frames, and returns false while the screen
    // stays up.
    for (auto step : c.steps) EXPECT_FALSE(screen.Act(Command(step)));
    EXPECT_EQ(screen.Cursor(), c.cursor);
  }
  // All four in one frame: -1 + 1 - 10 + 10, then the clamp.
  MidiDeviceScreen screen(ctx, MidiDeviceSide::kOutput);
  screen.Enter();
  MenuInput all;
  // The steps are summed before the clamp. Clamped one after the other they would go 0, 1, 0, 3
  // and end on the last line.
  all.up = all.down = all.pageUp = all.pageDown = true;
  screen.Act(all);
  EXPECT_EQ(screen.Cursor(), 0);
}

TEST_F(DeviceFixture, OutputChoiceIsStoredForTheNextPlayWithoutOpeningAPort) {
  Plug(PortNames(3));
  EXPECT_EQ(Run(MidiDeviceSide::kOutput, {dik::kDown, dik::kDown, dik::kSpace}), kMidiDeviceChosen);
  EXPECT_EQ(ctx.session.settings.midiOutDevice, 1);  // line 2 is port 1
  // The output side stores the number and leaves the ports closed.
  EXPECT_EQ(outPorts->OpenCount(), 0);
  EXPECT_EQ(ctx.session.settings.midiInDevice, -1);
}

TEST_F(DeviceFixture, InputChoiceSelectsThePortAtOnce) {
  Plug(PortNames(3));
  ASSERT_EQ(inPorts->OpenCount(), 3);  // all, as at start-up
  EXPECT_EQ(Run(MidiDeviceSide::kInput, {dik::kDown, dik::kDown, dik::kDown, dik::kReturn}),
            kMidiDeviceChosen);
  EXPECT_EQ(ctx.session.settings.midiInDevice, 2);
  EXPECT_EQ(ctx.services.midiKeyboard->SelectedPort(), 2);
  // Selecting one port closes the other two, so the count falls from 3 to 1.
  EXPECT_EQ(inPorts->OpenCount(), 1);
  EXPECT_TRUE(inPorts->IsPortOpen(2));
  // The same port again: the open ports stay as they are.
  const int32_t openCalls = inPorts->OpenCalls();
  EXPECT_EQ(Run(MidiDeviceSide::kInput, {dik::kDown, dik::kDown, dik::kDown, dik::kReturn}),
            kMidiDeviceChosen);
  // The number of open calls is compared because a port closed and reopened would also leave one
  // port open.
  EXPECT_EQ(inPorts->OpenCalls(), openCalls);
  EXPECT_TRUE(inPorts->IsPortOpen(2));
  // "All Input" opens every port again.
  EXPECT_EQ(Run(MidiDeviceSide::kInput, {dik::kReturn}), kMidiDeviceChosen);
  EXPECT_EQ(ctx.session.settings.midiInDevice, -1);
  EXPECT_EQ(inPorts->OpenCount(), 3);
}

TEST_F(DeviceFixture, CancelAndAClosedWindowChangeNothing) {
  Plug(PortNames(3));
  ctx.session.settings.midiOutDevice = 2;
  ctx.session.settings.midiInDevice = 1;
  // Brings the device in line with the stored setting before the open calls are counted, so only
  // calls made by the screens could change the count.
  ctx.services.midiKeyboard->SelectPort(1);
  const int32_t openCalls = inPorts->OpenCalls();
  EXPECT_EQ(Run(MidiDeviceSide::kOutput, {dik::kDown, dik::kEscape}), kMidiDeviceCancelled);
  EXPECT_EQ(Run(MidiDeviceSide::kInput, {dik::kDown, dik::kDown, dik::kEscape}),
            kMidiDeviceCancelled);
  FrameScript closing(hp, hp.app.PumpCount() + 100);
  closing.CloseAfter(3);
  EXPECT_EQ(RunMidiInputDevice(ctx), kMidiDeviceCancelled);
  EXPECT_EQ(ctx.session.settings.midiOutDevice, 2);
  EXPECT_EQ(ctx.session.settings.midiInDevice, 1);
  EXPECT_EQ(inPorts->OpenCalls(), openCalls);
}

// A port plugged in after the start is listed at the next visit, and while the screen is up
// within a second; one unplugged leaves the list, the cursor staying on the list.
TEST_F(DeviceFixture, PortsPluggedInOrOutAfterTheStartAreListed) {
  Plug(PortNames(2));
  // Added after the devices were built and opened, so Enter has to ask the ports again to list it.
  inPorts->AddPort("Late Keys");
  outPorts->AddPort("Late Keys");
  for (MidiDeviceSide side : {MidiDeviceSide::kOutput, MidiDeviceSide::kInput}) {
    MidiDeviceScreen screen(ctx, side);
    screen.Enter();
    EXPECT_EQ(screen.Lines().back(), "Late Keys");
    EXPECT_FALSE(screen.Act(Command(&MenuInput::pageDown)));
    EXPECT_EQ(screen.Cursor(), 3);
    inPorts->RemovePort("Late Keys");
    outPorts->RemovePort("Late Keys");
    screen.Refresh();
    EXPECT_EQ(screen.Lines().size(), 3u);
    EXPECT_EQ(screen.Cursor(), 2);
    // Plugged in again so that the second side starts from the same ports.
    inPorts->AddPort("Late Keys");
    outPorts->AddPort("Late Keys");
  }
  struct Case {
    MidiDeviceSide side;
    int32_t Settings::*field;
  };
  const Case cases[] = {{MidiDeviceSide::kOutput, &Settings::midiOutDevice},
                        {MidiDeviceSide::kInput, &Settings::midiInDevice}};
  // Each present moves the clock on by 16 ms, so 70 presented frames come to 1120 ms, enough for
  // the search that runs within a second.
  hp.display.SetPresentHook([this] { hp.clock.Advance(16); });
  inPorts->RemovePort("Late Keys");
  outPorts->RemovePort("Late Keys");
  for (const Case& c : cases) {
    // The first side's pass leaves this port plugged in. Taking it out gives each side two ports
    // at the start.
    inPorts->RemovePort("Later Keys");
    outPorts->RemovePort("Later Keys");
    FrameScript script(hp, hp.app.PumpCount() + 400);
    script.After(3, [this] {
      inPorts->AddPort("Later Keys");
      outPorts->AddPort("Later Keys");
    });
    // Down past the end of the list as it was, after a second on the screen.
    for (int64_t frame : {70, 72, 74, 76}) script.TapAfter(frame, dik::kDown);
    script.TapAfter(78, dik::kReturn);
    const int32_t result =
        c.side == MidiDeviceSide::kOutput ? RunMidiOutputDevice(ctx) : RunMidiInputDevice(ctx);
    EXPECT_EQ(result, kMidiDeviceChosen);
    EXPECT_FALSE(script.LimitReached());
    EXPECT_EQ(ctx.session.settings.*c.field, 2) << "the port plugged in while it was up";
  }
  hp.display.SetPresentHook(nullptr);
  // The input side ran last, and its choice opened a port that was not there when OpenAll ran.
  EXPECT_TRUE(inPorts->IsPortOpen(2));
}

TEST_F(DeviceFixture, EveryVisitStartsOnLineZeroWhateverIsStored) {
  Plug(PortNames(5));
  ctx.session.settings.midiOutDevice = 3;
  MidiDeviceScreen screen(ctx, MidiDeviceSide::kOutput);
  screen.Enter();
  EXPECT_EQ(screen.Cursor(), 0);
  screen.Act(Command(&MenuInput::down));
  screen.Enter();
  EXPECT_EQ(screen.Cursor(), 0);
  // Decide at once on entry chooses the mapper, not the stored port.
  EXPECT_EQ(Run(MidiDeviceSide::kOutput, {dik::kReturn}), kMidiDeviceChosen);
  EXPECT_EQ(ctx.session.settings.midiOutDevice, -1);
}

TEST_F(DeviceFixture, FrameListsEveryLineAndTheCursorLineOnRed) {
  Plug(PortNames(4));
  MidiDeviceScreen screen(ctx, MidiDeviceSide::kOutput);
  screen.Enter();
  screen.Act(Command(&MenuInput::down));
  screen.Act(Command(&MenuInput::down));
  text.Forget();
  screen.Draw();
  EXPECT_EQ(text.At(0, 0), std::vector<std::string>{"MIDI Mapper"});
  EXPECT_EQ(text.At(0, Line(1)), std::vector<std::string>{"Port 0"});
  // The cursor line is drawn twice: once with the list and once more on the red background.
  EXPECT_EQ(text.At(0, Line(2)), (std::vector<std::string>{"Port 1", "Port 1"}));
  EXPECT_EQ(text.At(0, Line(4)), std::vector<std::string>{"Port 3"});
  // Five list lines and the repeated cursor line. The help words are not among these; HelpWords
  // gives them separately.
  ASSERT_EQ(text.Drawn().size(), 6u);
  for (size_t i = 0; i < text.Drawn().size(); ++i) {
    const platform::TextStyle& style = text.Drawn()[i].style;
    EXPECT_EQ(style.height, kMidiDeviceLayout.line.height);
    EXPECT_EQ(style.weight, kMidiDeviceLayout.line.weight);
    EXPECT_EQ(style.color, kMidiDeviceLayout.line.color);
    EXPECT_FALSE(style.shadow);
    // The opaque text comes last, so its background covers the plain copy below it.
    EXPECT_EQ(style.opaque, i == 5);
  }
  // A Windows colour value has red in the low byte, so 0x0000C0 is the same red as Rgb(192, 0, 0)
  // in the pixel check.
  EXPECT_EQ(text.Drawn()[5].style.background, 0x0000C0u);
  const platform::Plane& back = hp.display.BackBuffer();
  EXPECT_EQ(back.Pixel(0, Line(2)), platform::Rgb(192, 0, 0));
  EXPECT_NE(back.Pixel(0, Line(1)), platform::Rgb(192, 0, 0));
  EXPECT_TRUE(testing::KeepFrame(back, "midi_output_device_headless"));
}

// Around the list: the side's heading, the fixed line explained, "No MIDI port found" only
// when there is none, and the line of the port stored now marked after its text.
TEST_F(DeviceFixture, HelpWordsNameTheSideMarkTheChoiceAndSayWhenNoPortIsFound) {
  struct Case {
    MidiDeviceSide side;
    int32_t ports;
    int32_t stored;  // midiOutDevice / midiInDevice
    const char* heading;
    const char* explained;
    bool noPort;
    int32_t markedLine;
  };
  const Case cases[] = {
      {MidiDeviceSide::kOutput, 0, -1, "MIDI OUTPUT", "built-in synthesizer", true, 0},
      {MidiDeviceSide::kOutput, 3, 1, "MIDI OUTPUT", "built-in synthesizer", false, 2},
      {MidiDeviceSide::kOutput, 3, 7, "MIDI OUTPUT", "built-in synthesizer", false, -1},
      {MidiDeviceSide::kInput, 0, -1, "MIDI INPUT", "All Input", true, 0},
      {MidiDeviceSide::kInput, 2, 0, "MIDI INPUT", "All Input", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.heading) + " ports " + std::to_string(c.ports) + " stored " +
                 std::to_string(c.stored));
    Plug(PortNames(c.ports));
    // Both settings get the value so that one table serves either side.
    ctx.session.settings.midiOutDevice = c.stored;
    ctx.session.settings.midiInDevice = c.stored;
    MidiDeviceScreen screen(ctx, c.side);
    screen.Enter();
    EXPECT_EQ(screen.InUseLine(), c.markedLine);
    text.Forget();
    screen.Draw();
    const std::vector<testing::DrawnText> words = text.HelpWords();
    // Finds the first help text containing the part, or null. The pointer leads into words, which
    // therefore has to outlive its use.
    auto shown = [&](const std::string& part) {
      for (const testing::DrawnText& d : words) {
        if (d.text.find(part) != std::string::npos) return &d;
      }
      // Both returns of the lambda need the same type, so the null pointer is cast.
      return static_cast<const testing::DrawnText*>(nullptr);
    };
    ASSERT_NE(shown(c.heading), nullptr);
    EXPECT_EQ(shown(c.heading)->y, kHelpLayout.footHeadingY);
    EXPECT_NE(shown(c.explained), nullptr);
    // Compared with the flag, so the message must be missing when there are ports as well as
    // present when there are none.
    EXPECT_EQ(shown("No MIDI port found") != nullptr, c.noPort);
    const testing::DrawnText* mark = shown("in use");
    ASSERT_EQ(mark != nullptr, c.markedLine >= 0);
    if (mark) {
      EXPECT_EQ(mark->y, Line(c.markedLine));
      const std::string& line = screen.Lines()[static_cast<size_t>(c.markedLine)];
      // List lines start at x 0, so an x beyond the text's width puts the mark to the right of the
      // name.
      EXPECT_GT(mark->x, hp.text.Measure(line, platform::TextStyle{}).width);
    }
  }
}

}  // namespace
}  // namespace koravi
