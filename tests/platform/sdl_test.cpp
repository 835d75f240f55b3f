// SDL backends under the dummy video and audio drivers: window and present, scaling, the
// scancode table against the key names the game prints, the keyboard's tap latch fed by
// real SDL events, text with the installed IPA fonts, audio output, signals, and the
// single-instance guard.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <filesystem>
#include <set>

#include "platform/sdl/sdl_keymap.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/single_instance.h"

namespace koravi::platform {
namespace {

class SdlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
};

TEST(FitFrame, IntegerScaleWhenItFitsElseLetterbox) {
  struct Case {
    int32_t w, h;
    Rect expected;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},       {1920, 1080, {320, 60, 1600, 1020}},  // scale 2, centred
      {1000, 1000, {180, 260, 820, 740}},  // scale 1 with borders
      {320, 480, {0, 120, 320, 360}},      // too narrow: 4:3 box on the width
      {800, 300, {200, 0, 600, 300}},      // too low: 4:3 box on the height
  };
  for (const Case& c : cases) {
    Rect r = FitFrame(c.w, c.h);
    EXPECT_EQ(r.left, c.expected.left) << c.w << "x" << c.h;
    EXPECT_EQ(r.top, c.expected.top) << c.w << "x" << c.h;
    EXPECT_EQ(r.right, c.expected.right) << c.w << "x" << c.h;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.w << "x" << c.h;
  }
}

// Every code that the key-set screen gives a name, by the ranges of its table.
std::vector<int> NamedCodes() {
  std::vector<int> codes;
  auto range = [&](int a, int b) {
    for (int c = a; c <= b; ++c) codes.push_back(c);
  };
  range(1, 83);
  range(87, 88);
  range(100, 102);
  for (int c : {112, 121, 123, 125, 141}) codes.push_back(c);
  range(144, 151);
  for (int c :
       {156, 157, 179, 181, 183, 184, 197, 199, 200, 201, 203, 205, 207, 208, 209, 210, 211})
    codes.push_back(c);
  range(219, 223);
  return codes;
}

TEST(SdlKeymap, CoversEveryNamedKeyThatExistsOnAPcKeyboard) {
  // NEC PC-98 "@" ":" "_", the AX key and the unlabeled key: no scancode in SDL for them.
  const std::set<int> noSuchKey = {0x91, 0x92, 0x93, 0x96, 0x97};
  for (int code : NamedCodes()) {
    int sc = ScancodeFromDik(static_cast<uint8_t>(code));
    if (noSuchKey.count(code)) {
      EXPECT_EQ(sc, -1) << code;
      continue;
    }
    ASSERT_NE(sc, -1) << "no scancode for DIK " << code;
    EXPECT_EQ(DikFromScancode(sc), code) << code;
  }
}

TEST(SdlKeymap, KnownPairsAndUnknownScancodes) {
  struct Pair {
    SDL_Scancode sc;
    uint8_t dik;
  } pairs[] = {
      {SDL_SCANCODE_ESCAPE, dik::kEscape},
      {SDL_SCANCODE_RETURN, dik::kReturn},
      {SDL_SCANCODE_LSHIFT, dik::kLShift},
      {SDL_SCANCODE_RSHIFT, dik::kRShift},
      {SDL_SCANCODE_SPACE, dik::kSpace},
      {SDL_SCANCODE_F4, dik::kF4},
      {SDL_SCANCODE_RCTRL, dik::kRControl},
      {SDL_SCANCODE_UP, dik::kUp},
      {SDL_SCANCODE_PAGEUP, dik::kPrior},
      {SDL_SCANCODE_PAGEDOWN, dik::kNext},
      {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
      {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_KP_0, 0x52},
  };
  for (const Pair& p : pairs) EXPECT_EQ(DikFromScancode(p.sc), p.dik) << p.sc;
  EXPECT_EQ(DikFromScancode(SDL_SCANCODE_UNKNOWN), 0);
  EXPECT_EQ(DikFromScancode(-1), 0);
  EXPECT_EQ(DikFromScancode(100000), 0);
  // No two different codes claim one scancode, and no scancode gives code 0 by mistake.
  std::set<int> seen;
  for (int dikCode = 1; dikCode < 256; ++dikCode) {
    int sc = ScancodeFromDik(static_cast<uint8_t>(dikCode));
    if (sc < 0) continue;
    EXPECT_TRUE(seen.insert(sc).second) << dikCode;
  }
}

TEST_F(SdlTest, WindowPresentsAndStopsOnClose) {
  SdlPlatform sdl("sdl_test_ErrorLog.txt");
  ASSERT_TRUE(sdl.HasWindow()) << SDL_GetError();
  Platform& p = sdl.View();
  EXPECT_EQ(&p.midiOut(), &NoMidiOutputPorts());
  EXPECT_EQ(&p.joysticks(), &NoJoysticks());
  EXPECT_STREQ(SDL_GetWindowTitle(sdl.display->Window()), "KORAVI STAGE");
  p.app().SetTitle("\x83\x65\x83\x58\x83\x67");  // テスト
  EXPECT_STREQ(SDL_GetWindowTitle(sdl.display->Window()), "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
  p.display().BackBuffer().Clear(0x123456);
  p.display().Present();
  EXPECT_EQ(sdl.display->PresentCount(), 1);
  EXPECT_GT(sdl.display->LastViewport().Width(), 0);
  EXPECT_EQ(sdl.display->LastViewport().Width() * 3, sdl.display->LastViewport().Height() * 4);
  EXPECT_TRUE(p.display().SetMode(false, 16));
  EXPECT_EQ(sdl.display->Bits(), 16);
  EXPECT_FALSE(p.display().SetMode(false, 8));
  ASSERT_TRUE(p.display().SetMode(true, 32));
  EXPECT_TRUE(p.display().IsFullScreen());
  EXPECT_TRUE(SDL_GetWindowFlags(sdl.display->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  ASSERT_TRUE(p.display().SetMode(false, 32));
  EXPECT_FALSE(p.display().IsFullScreen());
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl.display->Window(), &w, &h);
  EXPECT_EQ(w, 640);  // leaving full screen gives the window its size back
  EXPECT_EQ(h, 480);

  EXPECT_TRUE(p.app().PumpMessages());
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(sdl.display->Window());
  SDL_PushEvent(&close);
  EXPECT_FALSE(p.app().PumpMessages());
  EXPECT_FALSE(p.app().IsRunning());
  std::remove("sdl_test_ErrorLog.txt");
}

// A clock for the display's pacing that moves only when the pacer sleeps or the test moves it:
// what a present waits for is then exact, whatever else the machine is doing.
struct PaceClock {
  int64_t now = 5'000'000'000;
  void Attach(SdlDisplay& d) {
    d.SetPaceClock([this] { return now; }, [this](int64_t until) { now = until; });
  }
};

// A window whose display does not wait for its refresh (the dummy driver, like Xvfb) still
// presents at the refresh rate, so frame-counted key repeat runs at its designed speed.
TEST_F(SdlTest, PresentsInAWindowLastARefreshPeriod) {
  SdlPlatform sdl("sdl_test_ErrorLog.txt");
  ASSERT_TRUE(sdl.HasWindow()) << SDL_GetError();
  PaceClock clock;
  clock.Attach(*sdl.display);
  const int64_t period = sdl.display->RefreshPeriodNs();
  EXPECT_GE(period, 1'000'000'000 / 240);
  EXPECT_LE(period, 1'000'000'000 / 24);
  sdl.display->Present();
  const int64_t start = clock.now;
  for (int i = 0; i < 4; ++i) sdl.display->Present();
  EXPECT_EQ(clock.now - start, 4 * period);
  EXPECT_EQ(sdl.display->PresentCount(), 5);
  std::remove("sdl_test_ErrorLog.txt");
}

// The window starts hidden and maps with the first frame; a full-screen request made before
// that is carried out right after the first frame, so start-up never waits on a window
// manager for an unmapped window.
TEST_F(SdlTest, TheWindowMapsWithTheFirstFrameAndFullScreenFollowsIt) {
  SdlPlatform sdl("sdl_test_ErrorLog.txt");
  ASSERT_TRUE(sdl.HasWindow()) << SDL_GetError();
  SDL_Window* window = sdl.display->Window();
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
  ASSERT_TRUE(sdl.display->SetMode(true, 32));
  EXPECT_TRUE(sdl.display->IsFullScreen());
  EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
  sdl.display->BackBuffer().Clear(0x204060);
  sdl.display->Present();
  EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  ASSERT_TRUE(sdl.display->SetMode(false, 32));
  EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
  std::remove("sdl_test_ErrorLog.txt");
}

// An idle menu presents the same frame every refresh: it reaches the window once, and again
// only when it changes or the window has lost what it showed.
TEST_F(SdlTest, AFrameEqualToTheOneOnScreenIsNotShownAgain) {
  SdlPlatform sdl("sdl_test_ErrorLog.txt");
  ASSERT_TRUE(sdl.HasWindow()) << SDL_GetError();
  SdlDisplay& d = *sdl.display;
  d.BackBuffer().Clear(0x102030);
  d.Present();
  d.Present();
  d.Present();
  EXPECT_EQ(d.PresentCount(), 3);
  EXPECT_EQ(d.ShownCount(), 1);
  d.BackBuffer().SetPixel(639, 479, 0xFFFFFF);  // one pixel is a new frame
  d.Present();
  EXPECT_EQ(d.ShownCount(), 2);
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  exposed.window.windowID = SDL_GetWindowID(d.Window());
  SDL_PushEvent(&exposed);
  sdl.View().app().PumpMessages();
  d.Present();
  EXPECT_EQ(d.ShownCount(), 3);
  ASSERT_TRUE(d.SetMode(true, 32));  // a mode switch repaints as well
  d.Present();
  EXPECT_EQ(d.ShownCount(), 4);
  d.Present();
  EXPECT_EQ(d.ShownCount(), 4);
  std::remove("sdl_test_ErrorLog.txt");
}

// A present in two halves (the frame copied out first, shown by the Present after it) counts
// and shows as one.
TEST_F(SdlTest, APreparedPresentShowsTheFrameOfItsFirstHalfOnce) {
  SdlPlatform sdl("sdl_test_ErrorLog.txt");
  ASSERT_TRUE(sdl.HasWindow()) << SDL_GetError();
  SdlDisplay& d = *sdl.display;
  SDL_Renderer* renderer = SDL_GetRenderer(d.Window());
  ASSERT_NE(renderer, nullptr);
  auto shown = [&] {
    uint32_t pixel = 0;
    SDL_Rect at{0, 0, 1, 1};
    EXPECT_EQ(SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_RGB888, &pixel, 4), 0)
        << SDL_GetError();
    return pixel & 0xFFFFFF;
  };
  struct Step {
    uint32_t colour;
    bool prepared;
    int64_t shownAfter;
  };
  const Step steps[] = {
      {0x102030, true, 1},   // the first frame, in two halves
      {0x102030, true, 1},   // the same frame again: nothing new to show
      {0x405060, false, 2},  // a plain present after a prepared one
      {0x708090, true, 3},
  };
  int64_t presents = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.colour);
    d.BackBuffer().Clear(step.colour);
    if (step.prepared) d.PreparePresent();
    d.Present();
    EXPECT_EQ(d.PresentCount(), ++presents);
    EXPECT_EQ(d.ShownCount(), step.shownAfter);
    EXPECT_EQ(shown(), step.colour);
  }
  std::remove("sdl_test_ErrorLog.txt");
}

// What the window shows is the frame presented last, through every way a present takes: a new
// frame, one that differs only in its last row, the earlier frame again, and (in a window
// larger than the frame) the frame centred on black.
TEST_F(SdlTest, TheWindowShowsTheFramePresentedLast) {
  SdlPlatform sdl("sdl_test_ErrorLog.txt");
  ASSERT_TRUE(sdl.HasWindow()) << SDL_GetError();
  SdlDisplay& d = *sdl.display;
  SDL_Renderer* renderer = SDL_GetRenderer(d.Window());
  ASSERT_NE(renderer, nullptr);
  auto shown = [&](int x, int y) {
    uint32_t pixel = 0;
    SDL_Rect at{x, y, 1, 1};
    EXPECT_EQ(SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_RGB888, &pixel, 4), 0)
        << SDL_GetError();
    return pixel & 0xFFFFFF;
  };
  d.BackBuffer().Clear(0x102030);
  d.Present();
  EXPECT_EQ(shown(0, 0), 0x102030u);
  EXPECT_EQ(shown(639, 479), 0x102030u);
  d.BackBuffer().SetPixel(639, 479, 0xFFFFFF);
  d.Present();
  EXPECT_EQ(shown(639, 479), 0xFFFFFFu);
  EXPECT_EQ(shown(638, 479), 0x102030u);
  d.BackBuffer().Clear(0x102030);
  d.Present();
  EXPECT_EQ(shown(639, 479), 0x102030u);
  EXPECT_EQ(d.ShownCount(), 3);

  SDL_SetWindowSize(d.Window(), 700, 520);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  if (w != 700 || h != 520) GTEST_SKIP() << "this video driver keeps the window's size";
  sdl.View().app().PumpMessages();
  d.Invalidate();
  d.BackBuffer().Clear(0xFFFFFF);
  d.Present();
  EXPECT_EQ(shown(0, 0), 0u);  // the border around the frame
  EXPECT_EQ(shown(699, 519), 0u);
  EXPECT_EQ(shown(30, 20), 0xFFFFFFu);  // the frame's corner, centred
  EXPECT_EQ(shown(669, 499), 0xFFFFFFu);
  std::remove("sdl_test_ErrorLog.txt");
}

// A present is due before the first one and then once a refresh period has passed (less the
// pacer's small early-refresh tolerance); a loop that asks first never waits in Present.
TEST_F(SdlTest, APresentIsDueOncePerRefreshPeriod) {
  SdlPlatform sdl("sdl_test_ErrorLog.txt");
  ASSERT_TRUE(sdl.HasWindow()) << SDL_GetError();
  SdlDisplay& d = *sdl.display;
  PaceClock clock;
  clock.Attach(d);
  EXPECT_TRUE(d.PresentDue());
  d.Present();
  EXPECT_FALSE(d.PresentDue());
  const int64_t period = d.RefreshPeriodNs();
  const int64_t start = clock.now;
  int passes = 0;
  while (!d.PresentDue()) {
    ++passes;
    clock.now += 1'000'000;  // a millisecond's work between the loop's questions
  }
  const int64_t waited = clock.now - start;
  EXPECT_GE(passes, 2);  // the period is many milliseconds
  EXPECT_GE(waited, period / 2);
  EXPECT_GE(waited, period - period / 32);
  EXPECT_LT(waited, period + 1'000'000);
  const int64_t before = clock.now;
  d.Present();
  EXPECT_EQ(clock.now, before);  // due: nothing left to wait for
  std::remove("sdl_test_ErrorLog.txt");
}

TEST_F(SdlTest, KeyboardLatchesTapsFromSdlEvents) {
  SdlPlatform sdl("sdl_test_ErrorLog.txt");
  auto key = [](Uint32 type, SDL_Scancode sc) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    SDL_PushEvent(&e);
  };
  uint8_t state[256];
  key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  key(SDL_KEYUP, SDL_SCANCODE_SPACE);
  key(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
  sdl.View().app().PumpMessages();  // the game drains the queue before the keyboard reads
  ASSERT_TRUE(sdl.View().keyboard().Read(state));
  EXPECT_EQ(state[dik::kSpace], 0x80);
  EXPECT_EQ(state[dik::kLeft], 0x80);
  ASSERT_TRUE(sdl.View().keyboard().Read(state));
  EXPECT_EQ(state[dik::kSpace], 0);
  EXPECT_EQ(state[dik::kLeft], 0x80);
  key(SDL_KEYUP, SDL_SCANCODE_LEFT);
  sdl.View().keyboard().Read(state);
  EXPECT_EQ(state[dik::kLeft], 0);
  std::remove("sdl_test_ErrorLog.txt");
}

TEST_F(SdlTest, SignalStopsAtTheNextPump) {
  SdlPlatform sdl("sdl_test_ErrorLog.txt");
  EXPECT_TRUE(sdl.View().app().PumpMessages());
  std::raise(SIGTERM);
  EXPECT_FALSE(sdl.View().app().PumpMessages());
  std::remove("sdl_test_ErrorLog.txt");
}

int CountNonBlack(const Plane& p, Rect r) {
  int n = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) n += p.Pixel(x, y) != 0;
  return n;
}

TEST_F(SdlTest, TextWithTheIpaFonts) {
  ErrorLog log("sdl_test_ErrorLog.txt");
  SdlTextRenderer text(log);
  ASSERT_FALSE(text.FontPath(FontFace::Gothic).empty());
  // fontconfig may name a symlink (Debian's fonts-japanese-gothic.ttf): follow it.
  auto real = [](const std::string& p) {
    return std::filesystem::canonical(p).filename().string();
  };
  EXPECT_EQ(real(text.FontPath(FontFace::Gothic)), "ipag.ttf");
  EXPECT_EQ(real(text.FontPath(FontFace::PGothic)), "ipagp.ttf");

  TextStyle style;
  style.height = 16;
  // Gothic is fixed pitch: two half-width letters are as wide as one kanji.
  TextSize ascii = text.Measure("MMii", style);
  TextSize kanji = text.Measure("\x8B\xC8\x8B\xC8", style);  // 曲曲
  EXPECT_EQ(ascii.height, 16);
  EXPECT_GT(ascii.width, 0);
  EXPECT_EQ(kanji.width, ascii.width);
  EXPECT_EQ(kanji.width, 32);
  style.face = FontFace::PGothic;
  EXPECT_LT(text.Measure("MMii", style).width, text.Measure("MMMM", style).width);
  style.face = FontFace::Gothic;

  Plane p;
  p.Create(200, 40);
  text.Draw(p, 10, 5, "KORAVI \x8B\xC8", style);
  TextSize size = text.Measure("KORAVI \x8B\xC8", style);
  int inside = CountNonBlack(p, {10, 5, 10 + size.width, 5 + size.height});
  EXPECT_GT(inside, 30);
  EXPECT_EQ(inside, CountNonBlack(p, {0, 0, 200, 40}));  // nothing outside the measured box
  EXPECT_EQ(p.Pixel(0, 0), 0u);

  // The shadow is the same glyphs in grey, 2 px right and down, under the text.
  Plane plain, shadowed;
  plain.Create(100, 30);
  shadowed.Create(100, 30);
  text.Draw(plain, 0, 0, "A", style);
  style.shadow = true;
  text.Draw(shadowed, 0, 0, "A", style);
  int greyMatches = 0, greyPixels = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) {
      if (shadowed.Pixel(x, y) == Rgb(128, 128, 128)) {
        ++greyPixels;
        greyMatches += plain.Pixel(x - 2, y - 2) == 0xFFFFFF;
      }
      if (plain.Pixel(x, y) == 0xFFFFFF) {
        EXPECT_EQ(shadowed.Pixel(x, y), 0xFFFFFFu);
      }
    }
  EXPECT_GT(greyPixels, 0);
  EXPECT_EQ(greyMatches, greyPixels);

  // Opaque fills the measured box; bold draws more pixels than regular.
  style.shadow = false;
  style.opaque = true;
  style.background = 0x7F;
  Plane box;
  box.Create(100, 30);
  text.Draw(box, 5, 5, "ab", style);
  TextSize ab = text.Measure("ab", style);
  EXPECT_EQ(box.Pixel(5, 5), Rgb(127, 0, 0));
  EXPECT_EQ(box.Pixel(5 + ab.width - 1, 5 + ab.height - 1), Rgb(127, 0, 0));
  EXPECT_EQ(box.Pixel(5 + ab.width, 5), 0u);
  style.opaque = false;
  Plane regular, bold;
  regular.Create(100, 30);
  bold.Create(100, 30);
  text.Draw(regular, 0, 0, "Bold", style);
  style.weight = 700;
  text.Draw(bold, 0, 0, "Bold", style);
  EXPECT_GT(CountNonBlack(bold, {0, 0, 100, 30}), CountNonBlack(regular, {0, 0, 100, 30}));

  text.Draw(p, -500, -500, "off the plane", style);
  text.Draw(p, 0, 0, "\xFF\xFE bad bytes", style);
  text.Draw(p, 0, 0, "", style);
  std::remove("sdl_test_ErrorLog.txt");
}

// Synthetic bold is the regular glyph grown one pixel to the right: it keeps every regular
// pixel, adds nothing but the pixel right of some ink (no block on a glyph's left, nothing read
// from outside it), and never fills a one-pixel gap between two strokes (the 16 px "M" and
// "W" of the main menu's items turned into solid blocks when it did).
TEST_F(SdlTest, BoldGrowsStrokesRightwardAndKeepsOnePixelGaps) {
  ErrorLog log("sdl_test_ErrorLog.txt");
  SdlTextRenderer text(log);
  const char* texts[] = {"M", "W", "MIDI DEVICE", "KEY SET", "m#%", "\x8B\xC8\x96\xDA"};  // 曲目
  for (int32_t height : {12, 16, 24}) {
    for (const char* sample : texts) {
      TextStyle style;
      style.height = height;
      Plane regular, bold;
      regular.Create(320, 40);
      bold.Create(320, 40);
      text.Draw(regular, 4, 4, sample, style);
      style.weight = 700;
      text.Draw(bold, 4, 4, sample, style);
      EXPECT_EQ(text.Measure(sample, style).width,
                text.Measure(sample, TextStyle{style.face, height}).width);
      auto ink = [](const Plane& p, int32_t x, int32_t y) { return p.Pixel(x, y) != 0; };
      int added = 0, closedGaps = 0, strayPixels = 0, lostPixels = 0;
      for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 1; x < 319; ++x) {
          const bool r = ink(regular, x, y), b = ink(bold, x, y);
          lostPixels += r && !b;
          strayPixels += b && !r && !ink(regular, x - 1, y);
          closedGaps += b && !r && ink(regular, x - 1, y) && ink(regular, x + 1, y);
          added += b && !r;
        }
      }
      SCOPED_TRACE(std::string(sample) + " at height " + std::to_string(height));
      EXPECT_EQ(lostPixels, 0);
      EXPECT_EQ(strayPixels, 0);
      EXPECT_EQ(closedGaps, 0);
      EXPECT_GT(added, 0);
    }
  }
  // The main menu's item as the player sees it: the M keeps a gap between its strokes on
  // every row of the glyph.
  TextStyle item;
  item.weight = 700;
  Plane m;
  m.Create(40, 24);
  text.Draw(m, 4, 4, "M", item);
  int rows = 0, rowsWithAGap = 0;
  for (int32_t y = 0; y < 24; ++y) {
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < 40; ++x)
      if (m.Pixel(x, y) != 0) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    ++rows;
    bool gap = false;
    for (int32_t x = first; x <= last; ++x) gap = gap || m.Pixel(x, y) == 0;
    rowsWithAGap += gap;
  }
  EXPECT_GT(rows, 8);
  EXPECT_EQ(rowsWithAGap, rows);
  std::remove("sdl_test_ErrorLog.txt");
}

std::string ReadAll(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

TEST_F(SdlTest, MissingFontIsLoggedAndAnotherIsUsed) {
  const std::string logPath = "sdl_font_ErrorLog.txt";
  std::remove(logPath.c_str());
  ErrorLog log(logPath);
  FontFamilies missing;
  missing.family[0] = "NoSuchFamilyKoravi";
  missing.path[0] = "/nonexistent/font.ttf";
  SdlTextRenderer text(log, missing);
  std::string logged = ReadAll(logPath);
  EXPECT_NE(logged.find("font NoSuchFamilyKoravi : "), std::string::npos) << logged;
  EXPECT_EQ(logged.find("IPAPGothic"), std::string::npos);  // the other face was found
  ASSERT_FALSE(text.FontPath(FontFace::Gothic).empty());    // fontconfig's stand-in
  Plane p;
  p.Create(100, 20);
  TextStyle style;
  text.Draw(p, 0, 0, "Fallback", style);
  EXPECT_GT(CountNonBlack(p, {0, 0, 100, 20}), 20);
  std::remove(logPath.c_str());
}

// A silent source that wakes a waiting test every time the output thread has mixed.
class MixWatch final : public AudioSource {
 public:
  void Render(int32_t*, int32_t, int32_t) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++mixes_;
    }
    mixed_.notify_all();
  }
  // True once `done` holds after some mix, false after ten seconds without it.
  template <typename Done>
  bool WaitUntil(Done done) {
    std::unique_lock<std::mutex> lock(mutex_);
    return mixed_.wait_for(lock, std::chrono::seconds(10), [&] { return done(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable mixed_;
  int64_t mixes_ = 0;
};

TEST_F(SdlTest, AudioOutputPlaysTheMixer) {
  SdlPlatform sdl("sdl_test_ErrorLog.txt");
  ASSERT_TRUE(sdl.audioReady) << SDL_GetError();
  EXPECT_TRUE(sdl.audio->IsOpen());
  // A one-second slot: the dummy driver's thread consumes it in real time.
  std::vector<int16_t> samples(22050, 1000);
  std::vector<uint8_t> wav;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&](uint32_t v) {
    for (int i = 0; i < 2; ++i) wav.push_back((v >> (8 * i)) & 0xFF);
  };
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  put32(36 + 44100);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);
  put16(1);
  put32(22050);
  put32(44100);
  put16(2);
  put16(16);
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  put32(44100);
  for (int16_t s : samples) put16(static_cast<uint16_t>(s));
  ASSERT_TRUE(sdl.View().sound().Load(0, wav.data(), wav.size()));
  for (SoundFormat f : {SoundFormat{11025, 1, 8}, SoundFormat{44100, 2, 16}}) {
    EXPECT_TRUE(sdl.View().sound().SetPrimaryFormat(f));
    EXPECT_TRUE(sdl.audio->IsOpen()) << f.rate;
    sdl.View().sound().Play(0);
    EXPECT_TRUE(sdl.sound.IsPlaying(0));
  }
  // The output thread mixes: the slot is played through within a few seconds. Each mix
  // wakes the test after the voices have moved on.
  MixWatch watch;
  sdl.sound.AttachSource(&watch);
  EXPECT_TRUE(watch.WaitUntil([&] { return !sdl.sound.IsPlaying(0); }));
  sdl.sound.AttachSource(nullptr);  // no mix reaches the watch after this
  EXPECT_FALSE(sdl.sound.IsPlaying(0));
  std::remove("sdl_test_ErrorLog.txt");
}

// The device runs with about 5.8 ms of buffer at every rate (the dummy driver takes what is
// asked for), so a note on the built-in synthesizer waits at most that for its callback.
TEST_F(SdlTest, AudioBufferIsAboutSixMillisecondsAtEveryRate) {
  SdlPlatform sdl("sdl_test_ErrorLog.txt");
  ASSERT_TRUE(sdl.audioReady) << SDL_GetError();
  struct Case {
    int32_t rate, frames;
  } cases[] = {{11025, 64}, {22050, 128}, {44100, 256}};
  for (const Case& c : cases) {
    EXPECT_EQ(SdlAudioOutput::BufferFramesFor(c.rate), c.frames);
    ASSERT_TRUE(sdl.View().sound().SetPrimaryFormat({c.rate, 2, 16}));
    ASSERT_TRUE(sdl.audio->IsOpen());
    EXPECT_EQ(sdl.audio->BufferFrames(), c.frames) << c.rate;
  }
  sdl.audio->Close();
  EXPECT_EQ(sdl.audio->BufferFrames(), 0);
  std::remove("sdl_test_ErrorLog.txt");
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST_F(SdlTest, NoAudioDeviceIsLoggedAndTheGameGoesOnSilent) {
  const std::string logPath = "sdl_audio_ErrorLog.txt";
  std::remove(logPath.c_str());
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  SdlPlatform sdl(logPath);
  EXPECT_FALSE(sdl.audioReady);
  EXPECT_FALSE(sdl.audio->IsOpen());
  EXPECT_NE(ReadAll(logPath).find("SDL_Init audio : "), std::string::npos) << ReadAll(logPath);
  std::vector<uint8_t> wav = {'R',  'I',  'F', 'F', 38,   0,    0, 0, 'W', 'A', 'V', 'E',
                              'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                              0x22, 0x56, 0,   0,   0x44, 0xAC, 0, 0, 2,   0,   16,  0,
                              'd',  'a',  't', 'a', 2,    0,    0, 0, 1,   0};
  EXPECT_TRUE(sdl.View().sound().Load(5, wav.data(), wav.size()));
  EXPECT_TRUE(sdl.View().sound().SetPrimaryFormat({44100, 2, 16}));
  sdl.View().sound().Play(5);
  EXPECT_TRUE(sdl.HasWindow());
  std::remove(logPath.c_str());
}

TEST_F(SdlTest, NoVideoIsLoggedAndNothingCrashes) {
  const std::string logPath = "sdl_video_ErrorLog.txt";
  std::remove(logPath.c_str());
  ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
  SdlPlatform sdl(logPath);
  EXPECT_FALSE(sdl.HasWindow());
  EXPECT_NE(ReadAll(logPath).find("SDL_Init video : "), std::string::npos) << ReadAll(logPath);
  Platform& p = sdl.View();
  p.app().SetTitle("KORAVI STAGE");
  p.display().BackBuffer().Clear(0xFFFFFF);
  p.display().Present();
  EXPECT_FALSE(p.display().SetMode(true, 32));
  EXPECT_TRUE(p.app().PumpMessages());
  uint8_t state[256];
  if (p.keyboard().Read(state)) {  // events may still run for audio: then no key is down
    for (int i = 0; i < 256; ++i) EXPECT_EQ(state[i], 0) << i;
  }
  std::remove(logPath.c_str());
}

TEST(SingleInstance, SecondStartIsDetectedAndKnocks) {
  namespace fs = std::filesystem;
  std::string folder =
      (fs::temp_directory_path() / ("koravi-lock-" + std::to_string(::getpid()))).string();
  fs::create_directories(folder);
  const std::string program = "/opt/games/koravi/koravi";
  EXPECT_EQ(InstanceName(program), "+opt+games+koravi+koravi");

  SingleInstanceGuard first, second;
  ASSERT_EQ(first.Acquire(program, folder), SingleInstanceGuard::Result::First);
  EXPECT_EQ(first.LockPath(), folder + "/+opt+games+koravi+koravi.lock");
  EXPECT_FALSE(first.TakeRaiseRequest());
  EXPECT_EQ(second.Acquire(program, folder), SingleInstanceGuard::Result::AlreadyRunning);
  EXPECT_TRUE(first.TakeRaiseRequest());
  EXPECT_FALSE(first.TakeRaiseRequest());  // one knock, one raise

  SingleInstanceGuard other;  // another program file is another game
  EXPECT_EQ(other.Acquire("/usr/bin/koravi", folder), SingleInstanceGuard::Result::First);
  first.Release();
  EXPECT_EQ(second.Acquire(program, folder), SingleInstanceGuard::Result::First);
  EXPECT_EQ(first.Acquire(program, "/nonexistent-folder"), SingleInstanceGuard::Result::Failed);
  second.Release();
  other.Release();
  fs::remove_all(folder);
}

// The first game is closing as the second knocks: the knock meets a socket whose far end
// is gone. The second start gets a failed send, never a SIGPIPE that ends it unseen.
TEST(SingleInstance, AKnockOnAGameThatIsClosingDoesNotKillTheKnocker) {
  EXPECT_EXIT(
      {
        std::signal(SIGPIPE, SIG_DFL);  // as a game started from a shell has it
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::_Exit(3);
        ::close(ends[1]);
        std::_Exit(SendKnock(ends[0]) ? 4 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  EXPECT_TRUE(SendKnock(ends[0]));  // a living peer gets its byte
  char got = 0;
  EXPECT_EQ(::read(ends[1], &got, 1), 1);
  EXPECT_EQ(got, 'R');
  ::close(ends[0]);
  ::close(ends[1]);
}

// Someone puts a link or a folder where the usual lock goes: the guard must not switch off,
// or two games would share one working folder and both save into it. The second lock sits
// in the working folder itself.
TEST(SingleInstance, ALockPathTakenByALinkOrAFolderFallsBackToTheWorkingFolder) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("koravi-lock4-" + std::to_string(::getpid()));
  for (const char* blocker : {"link", "folder"}) {
    SCOPED_TRACE(blocker);
    fs::remove_all(base);
    const std::string usual = (base / "usual").string(), work = (base / "work").string();
    fs::create_directories(usual);
    fs::create_directories(work);
    const fs::path lock = fs::path(usual) / (InstanceNameForFolder(work) + ".lock");
    if (std::string(blocker) == "link") {
      fs::create_symlink(base / "elsewhere", lock);
    } else {
      fs::create_directories(lock);
    }
    SingleInstanceGuard plain;
    EXPECT_EQ(plain.AcquireNamed(usual, InstanceNameForFolder(work)),
              SingleInstanceGuard::Result::Failed);

    SingleInstanceGuard first, second;
    bool fellBack = false;
    ASSERT_EQ(AcquireGameLock(first, work, usual, &fellBack), SingleInstanceGuard::Result::First);
    EXPECT_TRUE(fellBack);
    EXPECT_EQ(first.LockPath(), work + "/koravi-instance.lock");
    EXPECT_EQ(AcquireGameLock(second, work, usual, &fellBack),
              SingleInstanceGuard::Result::AlreadyRunning);
    EXPECT_TRUE(first.TakeRaiseRequest());
    EXPECT_FALSE(fs::exists(base / "elsewhere"));  // the link was never followed
  }
  // With the usual lock free, nothing falls back.
  fs::remove_all(base);
  fs::create_directories(base / "usual");
  SingleInstanceGuard guard;
  bool fellBack = true;
  fs::create_directories(base / "work");
  EXPECT_EQ(AcquireGameLock(guard, (base / "work").string(), (base / "usual").string(), &fellBack),
            SingleInstanceGuard::Result::First);
  EXPECT_FALSE(fellBack);
  guard.Release();
  fs::remove_all(base);
}

// The game's lock belongs to the working folder, not to the program file: a second copy of
// the game started in the same folder (by any path to it, a link included) is the second
// instance and writes nothing; a game in another folder is a game of its own.
TEST(SingleInstance, TheGameLockIsPerWorkingFolder) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("koravi-lock5-" + std::to_string(::getpid()));
  fs::remove_all(base);
  const std::string usual = (base / "usual").string();
  const std::string one = (base / "one").string(), two = (base / "two").string();
  for (const std::string& d : {usual, one, two}) fs::create_directories(d);
  fs::create_symlink(one, base / "link-to-one");
  SingleInstanceGuard first, sameFolder, throughLink, otherFolder;
  bool fellBack = true;
  ASSERT_EQ(AcquireGameLock(first, one, usual, &fellBack), SingleInstanceGuard::Result::First);
  EXPECT_FALSE(fellBack);
  EXPECT_EQ(AcquireGameLock(sameFolder, one, usual, &fellBack),
            SingleInstanceGuard::Result::AlreadyRunning);
  EXPECT_EQ(AcquireGameLock(throughLink, (base / "link-to-one").string(), usual, &fellBack),
            SingleInstanceGuard::Result::AlreadyRunning);
  EXPECT_EQ(AcquireGameLock(otherFolder, two, usual, &fellBack),
            SingleInstanceGuard::Result::First);
  EXPECT_TRUE(first.TakeRaiseRequest());
  first.Release();
  otherFolder.Release();
  fs::remove_all(base);
}

TEST(SingleInstance, LongPathsStillGetASocketAndTheFolderIsPrivate) {
  namespace fs = std::filesystem;
  std::string folder =
      (fs::temp_directory_path() / ("koravi-lock2-" + std::to_string(::getpid()))).string();
  fs::create_directories(folder);
  std::string program = "/" + std::string(150, 'x') + "/koravi";
  SingleInstanceGuard a, b;
  ASSERT_EQ(a.Acquire(program, folder), SingleInstanceGuard::Result::First);
  EXPECT_LT(a.SocketPath().size(), 100u);
  EXPECT_EQ(b.Acquire(program, folder), SingleInstanceGuard::Result::AlreadyRunning);
  EXPECT_TRUE(a.TakeRaiseRequest());
  a.Release();
  fs::remove_all(folder);

  std::string own = InstanceFolder();
  ASSERT_FALSE(own.empty());
  struct stat st;
  ASSERT_EQ(::lstat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_FALSE(ProgramPath().empty());
}

TEST_F(SdlTest, KnockRaisesTheWindowAtTheNextPump) {
  namespace fs = std::filesystem;
  std::string folder =
      (fs::temp_directory_path() / ("koravi-lock3-" + std::to_string(::getpid()))).string();
  fs::create_directories(folder);
  SingleInstanceGuard guard, later;
  ASSERT_EQ(guard.Acquire("/games/koravi", folder), SingleInstanceGuard::Result::First);
  SdlPlatform sdl("sdl_test_ErrorLog.txt");
  sdl.SetInstanceGuard(&guard);
  sdl.View().app().PumpMessages();
  EXPECT_EQ(sdl.app->RaiseCount(), 0);
  EXPECT_EQ(later.Acquire("/games/koravi", folder), SingleInstanceGuard::Result::AlreadyRunning);
  sdl.View().app().PumpMessages();
  EXPECT_EQ(sdl.app->RaiseCount(), 1);
  guard.Release();
  fs::remove_all(folder);
  std::remove("sdl_test_ErrorLog.txt");
}

}  // namespace
}  // namespace koravi::platform
