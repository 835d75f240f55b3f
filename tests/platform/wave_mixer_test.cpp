// WAV decoding and the mixer: formats, damaged files, restart, stop, release, resampling,
// saturation, attached sources, and mixing on another thread while the game thread works.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/byte_order.h"
#include "platform/headless/headless_platform.h"
#include "platform/wave.h"

namespace koravi::platform {
namespace {

using Bytes = std::vector<uint8_t>;

// The default `claimed` stands for "write the body's real size"; another value goes into the
// header unchanged, so a test can make a chunk that lies about its length. The pad byte after an
// odd body is not counted in the size.
void Chunk(Bytes* b, const char* tag, const Bytes& body, uint32_t claimed = UINT32_MAX) {
  b->insert(b->end(), tag, tag + 4);
  PutLe32(b, claimed == UINT32_MAX ? static_cast<uint32_t>(body.size()) : claimed);
  b->insert(b->end(), body.begin(), body.end());
  if (body.size() & 1) b->push_back(0);
}
// Builds the 16-byte body without a chunk header. Byte rate and block size are derived from the
// arguments: 2 channels at 22050 Hz and 16 bits give 88200 bytes a second and 4 bytes a frame.
Bytes Fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits) {
  Bytes f;
  PutLe16(&f, tag);
  PutLe16(&f, channels);
  PutLe32(&f, rate);
  PutLe32(&f, rate * channels * bits / 8);
  PutLe16(&f, channels * bits / 8);
  PutLe16(&f, bits);
  return f;
}
Bytes Riff(const Bytes& chunks) {
  Bytes b = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own tag and size field but counts the four letters of WAVE, hence
  // the 4.
  PutLe32(&b, static_cast<uint32_t>(chunks.size() + 4));
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}
Bytes Samples16(const std::vector<int16_t>& s) {
  Bytes b;
  for (int16_t v : s) PutLe16(&b, static_cast<uint16_t>(v));
  return b;
}
Bytes Wave16(const std::vector<int16_t>& s, uint32_t channels, uint32_t rate) {
  Bytes c;
  Chunk(&c, "fmt ", Fmt(1, channels, rate, 16));
  Chunk(&c, "data", Samples16(s));
  return Riff(c);
}

TEST(DecodeWave, SixteenBitStereoAndEightBitMono) {
  WaveData w;
  Bytes file = Wave16({100, -200, 32767, -32768}, 2, 22050);
  ASSERT_TRUE(DecodeWave(file.data(), file.size(), &w));
  EXPECT_EQ(w.rate, 22050);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.samples, (std::vector<int16_t>{100, -200, 32767, -32768}));

  Bytes c;
  Chunk(&c, "fmt ", Fmt(1, 1, 11025, 8));
  Chunk(&c, "data", {0x80, 0xFF, 0x00});
  file = Riff(c);
  ASSERT_TRUE(DecodeWave(file.data(), file.size(), &w));
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.Frames(), 3);
  // Eight-bit samples are unsigned around 0x80 and are widened by 256: 0x80 gives 0, 0xFF gives
  // 127 * 256 = 32512, and 0x00 gives -128 * 256 = -32768.
  EXPECT_EQ(w.samples, (std::vector<int16_t>{0, 127 * 256, -32768}));
}

TEST(DecodeWave, SkipsOddChunksAndAcceptsExtensiblePcm) {
  Bytes c;
  Chunk(&c, "LIST", {1, 2, 3});  // odd size: padded to a word
  Bytes ext = Fmt(0xFFFE, 1, 44100, 16);
  PutLe16(&ext, 22);
  PutLe16(&ext, 16);
  PutLe32(&ext, 4);
  PutLe16(&ext, 1);  // sub-format: PCM
  // The 22 announced above counts what follows that field: 16 + 2 + 22 = 40 bytes. The rest of the
  // sub-format identifier stays zero, so the test expects the decoder to accept PCM without a full
  // identifier.
  ext.resize(40, 0);
  Chunk(&c, "fmt ", ext);
  Chunk(&c, "data", Samples16({5, 6}));
  Bytes file = Riff(c);
  WaveData w;
  ASSERT_TRUE(DecodeWave(file.data(), file.size(), &w));
  EXPECT_EQ(w.samples, (std::vector<int16_t>{5, 6}));
}

TEST(DecodeWave, DataClaimingTooMuchIsCutToWholeFrames) {
  Bytes c;
  Chunk(&c, "fmt ", Fmt(1, 2, 8000, 16));
  // The header claims 4000 bytes over a 6-byte body. After the cut below 5 bytes remain, and at 4
  // bytes a stereo frame that is one frame with a byte left over, which must be dropped.
  Chunk(&c, "data", Samples16({1, 2, 3}), 4000);
  Bytes file = Riff(c);
  file.pop_back();  // the file now ends inside the third sample: one whole frame is left
  WaveData w;
  ASSERT_TRUE(DecodeWave(file.data(), file.size(), &w));
  EXPECT_EQ(w.samples, (std::vector<int16_t>{1, 2}));
}

TEST(DecodeWave, RefusesWhatItCannotPlay) {
  struct Case {
    const char* name;
    Bytes file;
  };
  // An empty argument leaves its chunk out altogether, which is how the "no fmt" and "no data"
  // cases are made.
  auto with = [](Bytes fmt, Bytes data) {
    Bytes c;
    if (!fmt.empty()) Chunk(&c, "fmt ", fmt);
    if (!data.empty()) Chunk(&c, "data", data);
    return Riff(c);
  };
  Bytes notRiff = Wave16({1, 2}, 1, 8000);
  notRiff[0] = 'X';
  Bytes shortFmt = Fmt(1, 1, 8000, 16);
  // Ten bytes keep the format tag, channels and rate, but end inside the byte rate, so the bit
  // depth is missing.
  shortFmt.resize(10);
  const Case cases[] = {
      {"no fmt", with({}, Samples16({1}))},
      {"no data", with(Fmt(1, 1, 8000, 16), {})},
      {"24 bits", with(Fmt(1, 1, 8000, 24), {1, 2, 3})},
      {"float", with(Fmt(3, 1, 8000, 16), Samples16({1}))},
      {"three channels", with(Fmt(1, 3, 8000, 16), Samples16({1, 2, 3}))},
      {"rate zero", with(Fmt(1, 1, 0, 16), Samples16({1}))},
      {"short fmt", with(shortFmt, Samples16({1}))},
      {"less than a frame", with(Fmt(1, 2, 8000, 16), {1, 2})},
      {"not RIFF", notRiff},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    WaveData w;
    EXPECT_FALSE(DecodeWave(c.file.data(), c.file.size(), &w)) << c.name;
    // A refusal must also leave no samples behind, so a caller cannot play half-decoded sound.
    EXPECT_TRUE(w.samples.empty()) << c.name;
  }
}

TEST(DecodeWave, EveryTruncationIsSafe) {
  Bytes good = Wave16({1, 2, 3, 4, 5, 6}, 1, 8000);
  // The file is 56 bytes long. The limit below adds the RIFF header (12), the fmt chunk (24), the
  // data header (8) and one mono frame (2), so lengths 0 to 45 are refused and 46 to 55 are
  // accepted.
  for (size_t n = 0; n < good.size(); ++n) {
    WaveData w;
    bool ok = DecodeWave(good.data(), n, &w);
    // Once the whole fmt chunk and a frame of data are in, the cut data is kept.
    EXPECT_EQ(ok, n >= 12 + 24 + 8 + 2) << n;
  }
}

TEST(EncodeWav, RoundTrips) {
  std::vector<int16_t> s = {0, 1000, -1000, 32767, -32768, 7};
  Bytes file = EncodeWav(s, 44100, 2);
  WaveData w;
  ASSERT_TRUE(DecodeWave(file.data(), file.size(), &w));
  EXPECT_EQ(w.rate, 44100);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.samples, s);
}

class MixerTest : public ::testing::Test {
 protected:
  void Load(int slot, const std::vector<int16_t>& s, uint32_t channels, uint32_t rate) {
    Bytes f = Wave16(s, channels, rate);
    // A failed ASSERT here returns only from this helper; the calling test carries on with an
    // empty slot.
    ASSERT_TRUE(sound.Load(slot, f.data(), f.size()));
  }
  HeadlessSound sound;
};

TEST_F(MixerTest, MonoSlotPlaysOnBothChannelsThenEnds) {
  Load(3, {100, 200, 300}, 1, HeadlessSound::kRate);
  EXPECT_TRUE(sound.IsLoaded(3));
  EXPECT_FALSE(sound.IsLoaded(4));
  sound.Play(3);
  EXPECT_TRUE(sound.IsPlaying(3));
  std::vector<int16_t> out = sound.Render(5);
  EXPECT_EQ(out, (std::vector<int16_t>{100, 100, 200, 200, 300, 300, 0, 0, 0, 0}));
  EXPECT_FALSE(sound.IsPlaying(3));
}

TEST_F(MixerTest, PlayRestartsAPlayingSlot) {
  Load(0, {1, 2, 3, 4, 5, 6}, 1, HeadlessSound::kRate);
  sound.Play(0);
  // Moves the voice on to the fourth sample. Without the restart the next two frames would be 4
  // and 5 instead of 1 and 2.
  sound.Render(3);
  sound.Play(0);
  std::vector<int16_t> out = sound.Render(2);
  EXPECT_EQ(out, (std::vector<int16_t>{1, 1, 2, 2}));
}

TEST_F(MixerTest, StopAllSilencesAndReleaseAllEmpties) {
  Load(1, std::vector<int16_t>(100, 1000), 1, HeadlessSound::kRate);
  Load(2, std::vector<int16_t>(100, 2000), 1, HeadlessSound::kRate);
  sound.Play(1);
  sound.Play(2);
  EXPECT_EQ(sound.Render(1), (std::vector<int16_t>{3000, 3000}));
  sound.StopAll();
  // The stop counts at once, before another render. It keeps the loaded samples, which only the
  // release below drops.
  EXPECT_EQ(sound.PlayingCount(), 0);
  EXPECT_EQ(sound.Render(1), (std::vector<int16_t>{0, 0}));
  EXPECT_TRUE(sound.IsLoaded(1));
  sound.ReleaseAll();
  EXPECT_FALSE(sound.IsLoaded(1));
  EXPECT_FALSE(sound.IsLoaded(2));
  sound.Play(1);  // nothing to play
  EXPECT_EQ(sound.PlayingCount(), 0);
}

TEST_F(MixerTest, BadLoadEmptiesTheSlotAndBadSlotsAreIgnored) {
  Load(7, {1, 2}, 1, 8000);
  const uint8_t junk[] = {'R', 'I', 'F', 'F', 0, 0};
  // The failed load also discards the good sound loaded before it, so the slot does not keep
  // playing old data.
  EXPECT_FALSE(sound.Load(7, junk, sizeof(junk)));
  EXPECT_FALSE(sound.IsLoaded(7));
  Bytes f = Wave16({1}, 1, 8000);
  EXPECT_FALSE(sound.Load(256, f.data(), f.size()));
  EXPECT_FALSE(sound.Load(-1, f.data(), f.size()));
  sound.Play(-5);
  sound.Play(999);
  EXPECT_FALSE(sound.IsLoaded(256));
}

TEST_F(MixerTest, ResamplesByLinearInterpolation) {
  // 22050 Hz into 44100 Hz: every second output frame falls halfway between two inputs.
  Load(0, {0, 1000, 2000, -1000, 3000, 4000}, 2, 22050);
  sound.Play(0);
  std::vector<int16_t> out = sound.Render(8);
  // The source frames are (0, 1000), (2000, -1000) and (3000, 4000). Halfway between the last two
  // lies (2500, 1500). The final frame has no successor, so it is held for its second output frame
  // before silence.
  const std::vector<int16_t> expected = {0,    1000, 1000, -1000 + 1000, 2000, -1000, 2500, 1500,
                                         3000, 4000, 3000, 4000,         0,    0,     0,    0};
  EXPECT_EQ(out, expected);

  // 11025 Hz: four output frames a source frame; one second of sound lasts one second.
  Load(1, std::vector<int16_t>(11025, 500), 1, 11025);
  sound.Play(1);
  std::vector<int16_t> second = sound.Render(44100);
  // This is the left sample of the last output frame. It falls at source position 44099 / 4 =
  // 11024.75, past the last source frame 11024, and must still be held at 500.
  EXPECT_EQ(second[2 * 44099], 500);
  EXPECT_TRUE(sound.Render(1) == (std::vector<int16_t>{0, 0}));
}

// Sums past full scale are limited below it, with the ratio between the channels kept; once
// the loud part ends, the gain recovers to unity and quiet sums come out exact again.
TEST_F(MixerTest, LoudSumsAreLimitedBelowFullScaleAndTheGainRecovers) {
  std::vector<int16_t> loud(2 * 4410);
  for (size_t i = 0; i < loud.size(); i += 2) {
    loud[i] = 30000;
    loud[i + 1] = -15000;
  }
  for (int32_t slot = 0; slot < 4; ++slot) Load(slot, loud, 2, HeadlessSound::kRate);
  Load(4, {100}, 1, HeadlessSound::kRate);
  for (int32_t slot = 0; slot < 4; ++slot) sound.Play(slot);
  const std::vector<int16_t> out = sound.Render(4410);
  int32_t peak = 0;
  for (int16_t v : out) peak = std::max<int32_t>(peak, std::abs(v));
  EXPECT_LT(peak, 32767);
  EXPECT_GT(peak, 28000);  // limited, not muted
  EXPECT_NEAR(out[0], -2 * out[1], 2);
  sound.Render(44100);  // a second of silence lets the gain come back
  sound.Play(4);
  EXPECT_EQ(sound.Render(1), (std::vector<int16_t>{100, 100}));
}

TEST_F(MixerTest, WaveVolumeScalesTheSlots) {
  Load(0, {1000, 1000}, 1, HeadlessSound::kRate);
  const struct {
    int32_t percent, want;
  } cases[] = {{100, 1000}, {50, 500}, {0, 0}, {150, 1000}, {-20, 0}};
  for (const auto& c : cases) {
    sound.SetVolumes(c.percent, 100);
    sound.Play(0);
    EXPECT_EQ(sound.Render(1)[0], c.want) << c.percent;
  }
}

class Tone : public AudioSource {
 public:
  void Render(int32_t* stereo, int32_t frames, int32_t rate) override {
    lastRate = rate;
    // Adds to the interleaved buffer instead of assigning, so that the source and the slot voices
    // sum: 5 + 10 = 15 in the test below.
    for (int32_t i = 0; i < 2 * frames; ++i) stereo[i] += 10;
    calls += frames;
  }
  int32_t lastRate = 0;
  // Counts frames requested, not the number of calls.
  int64_t calls = 0;
};

TEST_F(MixerTest, AttachedSourceIsMixedInAndDetaches) {
  Tone tone;
  Load(0, {5}, 1, HeadlessSound::kRate);
  sound.AttachSource(&tone);
  sound.Play(0);
  EXPECT_EQ(sound.Render(2), (std::vector<int16_t>{15, 15, 10, 10}));
  EXPECT_EQ(tone.lastRate, 44100);
  sound.Render(5000);  // longer than one mixing chunk
  EXPECT_EQ(tone.calls, 5002);
  sound.SetVolumes(100, 50);
  sound.Play(0);
  EXPECT_EQ(sound.Render(1), (std::vector<int16_t>{10, 10}));  // the wave whole, the tone halved
  sound.AttachSource(nullptr);
  EXPECT_EQ(sound.Render(1), (std::vector<int16_t>{0, 0}));
}

TEST(Mixer, PrimaryFormatValidatesAndNotifiesOnChange) {
  Mixer m;
  int notified = 0;
  m.SetFormatListener([&](const SoundFormat&) { ++notified; });
  EXPECT_TRUE(m.SetPrimaryFormat({44100, 1, 8}));
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(m.SetPrimaryFormat({44100, 1, 8}));
  EXPECT_EQ(notified, 1);  // same format: the output is not set up anew
  EXPECT_FALSE(m.SetPrimaryFormat({44100, 3, 16}));
  EXPECT_FALSE(m.SetPrimaryFormat({44100, 2, 24}));
  EXPECT_FALSE(m.SetPrimaryFormat({0, 2, 16}));
  // The refused formats leave the last accepted one in place.
  EXPECT_EQ(m.PrimaryFormat().rate, 44100);
  EXPECT_EQ(m.PrimaryFormat().bits, 8);
}

TEST(ConvertFrames, IntoEachPrimaryFormat) {
  const int16_t stereo[] = {1000, 3000, -32768, 32767, 256, -256};
  // Sized for the largest result: 3 frames of 2 channels at 2 bytes each.
  uint8_t out[12];
  ConvertFrames(stereo, 3, {22050, 2, 16}, out);
  int16_t s16[6];
  std::memcpy(s16, out, sizeof(s16));
  EXPECT_EQ(std::vector<int16_t>(s16, s16 + 6), std::vector<int16_t>(stereo, stereo + 6));
  ConvertFrames(stereo, 3, {22050, 1, 16}, out);
  std::memcpy(s16, out, 6);
  // Mono is the average of both channels, rounded toward zero: (-32768 + 32767) / 2 gives 0, where
  // a plain right shift would give -1.
  EXPECT_EQ(std::vector<int16_t>(s16, s16 + 3), (std::vector<int16_t>{2000, 0, 0}));
  ConvertFrames(stereo, 3, {11025, 2, 8}, out);
  // Eight-bit output is the sample divided by 256 plus 128: 1000 gives 3 + 128 = 131, and -32768
  // gives 0. The rate in the format does not change the frame count.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{131, 139, 0, 255, 129, 127}));
  ConvertFrames(stereo, 3, {11025, 1, 8}, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{135, 128, 128}));
}

// A device that asks for more channels than two gets left and right in the first two and
// silence in the rest, and one that asks for none gets nothing: every byte written lies in
// the buffer the format sizes, and the bytes after it stay as they were.
TEST(ConvertFrames, OtherChannelCountsStayInsideTheBuffer) {
  const int16_t stereo[] = {1000, 3000, -32768, 32767};
  struct Case {
    int32_t channels, bits;
    std::vector<uint8_t> expected;  // both frames
  } cases[] = {
      {4, 16, {0xE8, 0x03, 0xB8, 0x0B, 0, 0, 0, 0, 0x00, 0x80, 0xFF, 0x7F, 0, 0, 0, 0}},
      {3, 8, {131, 139, 128, 0, 255, 128}},
      {0, 16, {}},
      {-2, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bits) + " bits");
    std::vector<uint8_t> out(c.expected.size() + 8, 0xA5);
    ConvertFrames(stereo, 2, {44100, c.channels, c.bits}, out.data());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.expected.size()), c.expected);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + c.expected.size(), out.end()),
              std::vector<uint8_t>(8, 0xA5));
  }
}

// The game thread loads, plays and releases while an output thread mixes; run under the
// sanitizer build this catches a voice reading a slot that is being replaced.
TEST(Mixer, GameThreadAndOutputThreadTogether) {
  Mixer m;
  Bytes f = Wave16(std::vector<int16_t>(2000, 100), 1, 22050);
  std::atomic<bool> stop{false};
  std::thread output([&] {
    int16_t buf[512 * 2];
    while (!stop) m.Mix(buf, 512, 44100);
  });
  for (int i = 0; i < 2000; ++i) {
    // Eight slots are reused in turn, so a load can replace a sound the output thread is still
    // mixing.
    m.Load(i % 8, f.data(), f.size());
    m.Play(i % 8);
    if (i % 97 == 0) m.ReleaseAll();
    if (i % 31 == 0) m.StopAll();
  }
  stop = true;
  // The thread uses `m` and `stop` by reference, so it must finish before they go out of scope.
  output.join();
  m.Play(1);
  // The last ReleaseAll comes at i = 1940, and slot 1 is loaded again from i = 1945 on, so it must
  // be full here.
  EXPECT_TRUE(m.IsLoaded(1));
}

}  // namespace
}  // namespace koravi::platform
