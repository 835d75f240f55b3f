// Headless backends: the tap latch, present hook and frames, pump hook, box-glyph text,
// PNG output, and the Platform view.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/headless/headless_platform.h"
#include "platform/image_io.h"

namespace koravi::platform {
namespace {

// Scripted input, frames, text and PNG files are checked here without a window or a device.
// HeadlessPlatform owns the services and View exposes the same objects as a Platform, so a test
// can script one side and observe the other. A keyboard read reports what is held plus what was
// tapped since the last successful read. Drawing goes to the back buffer and shows up in LastFrame
// only after Present, which also runs the hook that lets a test move the clock.
TEST(KeyLatch, TapBetweenReadsReadsDownOnce) {
  ScriptedKeyboard kb;
  uint8_t state[256];
  kb.Tap(dik::kSpace);
  ASSERT_TRUE(kb.Read(state));
  EXPECT_EQ(state[dik::kSpace], 0x80);
  EXPECT_EQ(state[dik::kReturn], 0);
  ASSERT_TRUE(kb.Read(state));
  EXPECT_EQ(state[dik::kSpace], 0);
}

TEST(KeyLatch, HeldKeyReadsDownUntilReleased) {
  ScriptedKeyboard kb;
  uint8_t state[256];
  kb.Press(dik::kLeft);
  // Reading uses up a tap but not a held key, hence several reads in a row.
  for (int i = 0; i < 3; ++i) {
    kb.Read(state);
    EXPECT_EQ(state[dik::kLeft], 0x80) << i;
  }
  kb.Release(dik::kLeft);
  kb.Read(state);
  EXPECT_EQ(state[dik::kLeft], 0);
  // Down, up and down again between reads: down now, and down at the read after only if held.
  kb.Press(0xFF);
  kb.Release(0xFF);
  kb.Press(0xFF);
  kb.Read(state);
  EXPECT_EQ(state[0xFF], 0x80);
  // The read before used up the latch, so this result rests on the last Press alone.
  kb.Read(state);
  EXPECT_EQ(state[0xFF], 0x80);
}

TEST(KeyLatch, ReleaseAllDropsLatchesAndFailingReadLeavesState) {
  ScriptedKeyboard kb;
  uint8_t state[256];
  kb.Tap(dik::kEscape);
  kb.ReleaseAll();
  kb.Read(state);
  EXPECT_EQ(state[dik::kEscape], 0);
  kb.Tap(dik::kEscape);
  kb.SetFailing(true);
  // 0x55 is neither the up nor the down value, so a failing read that wrote or cleared the buffer
  // would be noticed.
  state[dik::kEscape] = 0x55;
  EXPECT_FALSE(kb.Read(state));
  EXPECT_EQ(state[dik::kEscape], 0x55);
  kb.SetFailing(false);
  kb.Read(state);
  EXPECT_EQ(state[dik::kEscape], 0x80);  // the tap survived the failed read
}

TEST(HeadlessDisplay, PresentKeepsTheFrameAndRunsTheHook) {
  HeadlessPlatform hp;
  Platform& p = hp.View();
  ASSERT_EQ(p.display().BackBuffer().Width(), 640);
  ASSERT_EQ(p.display().BackBuffer().Height(), 480);
  // Two presents at 16 ms each give the 32 ms expected at the end.
  hp.display.SetPresentHook([&] { hp.clock.Advance(16); });
  p.display().BackBuffer().SetPixel(10, 20, 0xABCDEF);
  p.display().Present();
  // Clearing after Present shows that LastFrame is a copy; a reference to the back buffer would
  // read 0 here.
  p.display().BackBuffer().Clear(0);
  EXPECT_EQ(hp.display.LastFrame().Pixel(10, 20), 0xABCDEFu);
  p.display().Present();
  EXPECT_EQ(hp.display.LastFrame().Pixel(10, 20), 0u);
  EXPECT_EQ(hp.display.PresentCount(), 2);
  EXPECT_EQ(p.clock().NowMs(), 32);
}

TEST(HeadlessDisplay, SetModeAcceptsTheThreeDepths) {
  HeadlessDisplay d;
  EXPECT_TRUE(d.SetMode(true, 16));
  EXPECT_TRUE(d.IsFullScreen());
  EXPECT_TRUE(d.SetMode(false, 24));
  EXPECT_FALSE(d.IsFullScreen());
  // The refused call also asks for full screen, so the checks after it show that neither half of
  // the request was applied: still windowed, still 24 bits.
  EXPECT_FALSE(d.SetMode(true, 15));
  EXPECT_FALSE(d.IsFullScreen());
  EXPECT_EQ(d.Bits(), 24);
}

TEST(HeadlessApplication, PumpHookCanQuit) {
  HeadlessPlatform hp;
  hp.app.SetTitle("KORAVI STAGE");
  EXPECT_EQ(hp.app.Title(), "KORAVI STAGE");
  hp.app.SetPumpHook([&] {
    // The count already includes the pump in progress. The third call therefore sees 3, quits and
    // returns false, which leaves two counted frames.
    if (hp.app.PumpCount() == 3) hp.app.RequestQuit();
  });
  int frames = 0;
  while (hp.View().app().PumpMessages()) ++frames;
  EXPECT_EQ(frames, 2);
  EXPECT_FALSE(hp.app.IsRunning());
}

TEST(HeadlessPlatform, ViewHasEveryOwnedServiceAndNoDevices) {
  HeadlessPlatform hp;
  Platform& p = hp.View();
  // Addresses are compared because scripting hp works only if the view refers to the very same
  // objects.
  EXPECT_EQ(&p.app(), &hp.app);
  EXPECT_EQ(&p.display(), &hp.display);
  EXPECT_EQ(&p.text(), &hp.text);
  EXPECT_EQ(&p.sound(), &hp.sound);
  EXPECT_EQ(&p.keyboard(), &hp.keyboard);
  EXPECT_EQ(&p.clock(), &hp.clock);
  EXPECT_EQ(&p.errorLog(), &hp.errorLog);
  // The optional devices are the null ones: nothing to open, nothing to read.
  EXPECT_EQ(&p.midiIn(), &NoMidiInputPorts());
  EXPECT_EQ(&p.midiOut(), &NoMidiOutputPorts());
  EXPECT_EQ(&p.joysticks(), &NoJoysticks());
  EXPECT_EQ(p.midiIn().Count(), 0);
  EXPECT_EQ(p.midiIn().Open(0, nullptr, nullptr), -1);
  EXPECT_EQ(p.midiOut().Count(), 0);
  EXPECT_FALSE(p.midiOut().Open(-1));
  EXPECT_FALSE(p.midiOut().SendShort(0x90));
  EXPECT_EQ(p.joysticks().Count(), 0);
  JoystickPosition pos{};
  EXPECT_FALSE(p.joysticks().Read(0, &pos));
}

// Covers the whole plane, so a stray pixel outside the expected glyph raises the count as well.
int CountColor(const Plane& p, uint32_t rgb) {
  int n = 0;
  for (int32_t y = 0; y < p.Height(); ++y)
    for (int32_t x = 0; x < p.Width(); ++x) n += p.Pixel(x, y) == rgb;
  return n;
}

TEST(HeadlessText, MeasuresCellsAndDrawsBoxes) {
  HeadlessTextRenderer text;
  TextStyle style;
  style.height = 16;
  EXPECT_EQ(text.Measure("AB", style).width, 16);
  EXPECT_EQ(text.Measure("AB", style).height, 16);
  EXPECT_EQ(text.Measure("\x83\x65", style).width, 16);  // one double-byte character
  EXPECT_EQ(text.Measure("", style).width, 0);
  style.height = INT32_MAX;  // absurd heights are clamped, never overflow
  EXPECT_EQ(text.Measure("AB", style).width, 2 * 2048);
  style.height = 16;

  Plane p;
  p.Create(64, 32);
  style.color = 0x0000FF;  // red as a Windows colour value
  text.Draw(p, 4, 4, "A B", style);
  // Each drawn glyph is an outline inside its 8 x 16 cell; the space draws nothing.
  EXPECT_EQ(p.Pixel(5, 5), Rgb(255, 0, 0));
  EXPECT_EQ(p.Pixel(6, 6), 0u);
  // An outline 6 wide and 14 high has 2 * 6 + 2 * 14 pixels less the 4 corners counted twice, so
  // 36; the two letters make 72.
  EXPECT_EQ(CountColor(p, Rgb(255, 0, 0)), 2 * (2 * 6 + 2 * 14 - 4));
  // The second cell starts at x = 12, so an outline for the space would have begun at this pixel.
  EXPECT_EQ(p.Pixel(13, 5), 0u);  // second cell (the space)
  EXPECT_EQ(text.LastText(), "A B");
}

TEST(HeadlessText, ShadowOpaqueAndBold) {
  HeadlessTextRenderer text;
  TextStyle style;
  style.height = 16;
  style.shadow = true;
  Plane p;
  p.Create(40, 40);
  text.Draw(p, 0, 0, "A", style);
  // (1, 14) is the lower left corner of the outline; moved by two it lands on (3, 16), below the
  // glyph itself, so the shadow is not hidden.
  EXPECT_EQ(p.Pixel(1 + 2, 14 + 2), Rgb(128, 128, 128));  // shadow 2 px right and down
  EXPECT_EQ(p.Pixel(1, 1), 0xFFFFFFu);

  style.shadow = false;
  style.opaque = true;
  style.background = 0x7F;
  p.Clear(0);
  text.Draw(p, 10, 10, "AB", style);
  EXPECT_EQ(p.Pixel(10, 10), Rgb(127, 0, 0));  // box corner, outside the glyph outline
  // Two 8-pixel cells starting at 10 cover 10 to 25, which makes this the last pixel of the box
  // and 26 the first one outside.
  EXPECT_EQ(p.Pixel(25, 25), Rgb(127, 0, 0));
  EXPECT_EQ(p.Pixel(26, 10), 0u);  // right of the 16-pixel box

  style.opaque = false;
  style.weight = 700;
  p.Clear(0);
  text.Draw(p, 0, 0, "A", style);
  EXPECT_EQ(p.Pixel(2, 2), 0xFFFFFFu);  // two pixels thick
  // No expectation follows: drawing far off the plane just has to return without touching memory
  // outside it.
  text.Draw(p, -1000, 1000000, "clipped", style);
}

// Parses the PNG chunk list, checks each CRC and inflates the image back.
TEST(EncodePng, DecodesBackToThePlane) {
  Plane src;
  src.Create(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src.SetPixel(x, y, Rgb(x * 80, y * 200, 7));
  std::vector<uint8_t> png = EncodePng(src);
  ASSERT_GT(png.size(), 8u);
  const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  ASSERT_TRUE(std::equal(sig, sig + 8, png.begin()));
  auto be32 = [&](size_t o) {
    // PNG numbers are big-endian. The top byte is widened to unsigned first, as shifting an int by
    // 24 could reach its sign bit.
    return uint32_t{png[o]} << 24 | png[o + 1] << 16 | png[o + 2] << 8 | png[o + 3];
  };
  std::vector<uint8_t> idat;
  std::vector<std::string> types;
  // Twelve bytes is the smallest chunk: length, type and CRC with no data.
  for (size_t pos = 8; pos + 12 <= png.size();) {
    uint32_t len = be32(pos);
    std::string type(png.begin() + pos + 4, png.begin() + pos + 8);
    types.push_back(type);
    // The CRC covers the type and the data but not the length, hence the start at pos + 4 and the
    // size len + 4.
    EXPECT_EQ(be32(pos + 8 + len), crc32(0, png.data() + pos + 4, len + 4)) << type;
    if (type == "IHDR") {
      EXPECT_EQ(be32(pos + 8), 3u);
      EXPECT_EQ(be32(pos + 12), 2u);
    }
    // Image data may be split over several IDAT chunks that form one zlib stream, so they are
    // joined before inflating.
    if (type == "IDAT") idat.insert(idat.end(), png.begin() + pos + 8, png.begin() + pos + 8 + len);
    pos += 12 + len;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // Each row is one filter byte and 3 pixels of 3 bytes, 20 bytes in all.
  std::vector<uint8_t> raw(2 * (1 + 9));
  uLongf rawSize = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), idat.size()), Z_OK);
  ASSERT_EQ(rawSize, raw.size());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Pixel (2, 1) starts at 10 + 1 + 6 = 17. No filter is undone here, so the rows are expected
      // with filter type 0.
      const uint8_t* px = &raw[y * 10 + 1 + 3 * x];
      EXPECT_EQ(Rgb(px[0], px[1], px[2]), src.Pixel(x, y));
    }
}

TEST(HeadlessDisplay, SavesTheLastFrameAsPng) {
  HeadlessDisplay d;
  d.BackBuffer().FillRect({100, 100, 200, 150}, 0x00FF00);
  d.Present();
  const std::string path = "headless_frame_test.png";
  ASSERT_TRUE(d.SaveLastFrame(path));
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes[1], 'P');
  std::remove(path.c_str());
  EXPECT_FALSE(d.SaveLastFrame("/nonexistent-folder/x.png"));
}

}  // namespace
}  // namespace koravi::platform
