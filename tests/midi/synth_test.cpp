// The built-in synthesizer behind port −1, rendered offline through the headless mixer:
// a GS reset, a program change and a note-on must sound at the note's time and not before;
// a missing SoundFont is logged and leaves the game silent but running.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "midi/midi_out.h"
#include "platform/headless/headless_midi.h"
#include "platform/headless/headless_platform.h"
#include "platform/midi/fluid_synth.h"
#include "platform/midi/system_midi.h"

namespace koravi {
namespace {

using platform::FluidSynthesizer;
using platform::HeadlessSound;

constexpr int32_t kRate = HeadlessSound::kRate;

// Root-mean-square level of interleaved stereo frames [from, to).
double Rms(const std::vector<int16_t>& pcm, size_t fromFrame, size_t toFrame) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = fromFrame * 2; i < toFrame * 2 && i < pcm.size(); ++i, ++n)
    sum += double(pcm[i]) * pcm[i];
  return n ? std::sqrt(sum / n) : 0.0;
}

int PeakOf(const std::vector<int16_t>& pcm) {
  int peak = 0;
  for (int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
  return peak;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct SynthRig {
  explicit SynthRig(std::string soundFont = {})
      : synth(&log, kRate, std::move(soundFont)), ports(&synth, &log), out(ports) {
    sound.SetPrimaryFormat({kRate, 2, 16});
    sound.AttachSource(&synth);
  }
  ~SynthRig() { sound.AttachSource(nullptr); }
  platform::ErrorLog log{"synth_test_ErrorLog.txt"};
  HeadlessSound sound;
  FluidSynthesizer synth;
  platform::SystemMidiOutputPorts ports;
  MidiOut out;
};

TEST(BuiltInSynth, ANoteSentAfterAGsResetAndAProgramChangeIsAudibleFromItsTimeOnly) {
  SynthRig rig;
  ASSERT_TRUE(rig.synth.IsReady()) << "no SoundFont: " << rig.synth.SoundFontPath();
  ASSERT_TRUE(rig.out.Open(kMidiMapper));
  SendReset(rig.out, kResetGS);
  ASSERT_TRUE(rig.out.SendShort(PackShortMessage(0xC0, 0, 0)));     // acoustic grand piano
  const std::vector<int16_t> before = rig.sound.Render(kRate / 2);  // 500 ms before the note
  ASSERT_TRUE(rig.out.SendShort(PackNoteMessage(true, 0, 60, 110)));
  const std::vector<int16_t> during = rig.sound.Render(kRate / 2);
  EXPECT_EQ(PeakOf(before), 0);
  EXPECT_GT(PeakOf(during), 1000);
  EXPECT_GT(Rms(during, 0, kRate / 10), 100.0);  // audible within the first 100 ms
  EXPECT_GT(rig.synth.ActiveVoices(), 0);
}

// Start-up does not wait for the SoundFont: it loads on a thread of its own, and whatever is
// sent meanwhile waits for it, so a note sent at once still sounds.
TEST(BuiltInSynth, ABackgroundLoadLosesNoNoteSentAtOnce) {
  platform::ErrorLog log{"synth_test_ErrorLog.txt"};
  HeadlessSound sound;
  sound.SetPrimaryFormat({kRate, 2, 16});
  FluidSynthesizer synth(&log, kRate, {}, FluidSynthesizer::Load::kInBackground);
  sound.AttachSource(&synth);
  platform::SystemMidiOutputPorts ports(&synth, &log);
  MidiOut out(ports);
  synth.ShortMessage(PackShortMessage(0xC0, 0, 0));
  synth.ShortMessage(PackNoteMessage(true, 0, 60, 110));
  const std::vector<int16_t> during = sound.Render(kRate / 4);
  sound.AttachSource(nullptr);
  ASSERT_TRUE(synth.IsReady()) << "no SoundFont: " << synth.SoundFontPath();
  EXPECT_GT(PeakOf(during), 1000);
  EXPECT_TRUE(out.Open(kMidiMapper));
}

// Fundamental frequency of the left channel by autocorrelation over 40..1000 Hz.
double Pitch(const std::vector<int16_t>& pcm, size_t fromFrame, size_t frames) {
  std::vector<double> x(frames);
  for (size_t i = 0; i < frames; ++i) x[i] = pcm[(fromFrame + i) * 2];
  size_t bestLag = 0;
  double best = 0;
  for (size_t lag = kRate / 1000; lag <= kRate / 40; ++lag) {
    double sum = 0;
    for (size_t i = 0; i + lag < frames; ++i) sum += x[i] * x[i + lag];
    sum /= double(frames - lag);
    if (sum > best * 1.02) {  // the first clear maximum wins over its multiples
      best = sum;
      bestLag = lag;
    }
  }
  return bestLag ? double(kRate) / double(bestLag) : 0.0;
}

TEST(BuiltInSynth, TheNoteNumberSetsThePitch) {
  const struct {
    int note;
    double hz;
  } cases[] = {{57, 220.0}, {69, 440.0}};
  for (auto c : cases) {
    SynthRig rig;
    EXPECT_TRUE(rig.out.Open(kMidiMapper));
    rig.out.SendShort(PackShortMessage(0xC0, 73, 0));  // flute: close to a pure tone
    rig.out.SendShort(PackNoteMessage(true, 0, c.note, 100));
    const std::vector<int16_t> pcm = rig.sound.Render(kRate / 2);
    const double hz = Pitch(pcm, kRate / 5, 4096);
    EXPECT_NEAR(hz, c.hz, c.hz * 0.03) << "note " << c.note;
  }
}

TEST(BuiltInSynth, NoteOffAndClosingTheMapperLetTheSoundDieAway) {
  SynthRig rig;
  ASSERT_TRUE(rig.synth.IsReady());
  EXPECT_TRUE(rig.out.Open(kMidiMapper));
  rig.out.SendShort(PackShortMessage(0xC0, 0, 0));
  rig.out.SendShort(PackNoteMessage(true, 0, 64, 120));
  rig.out.SendShort(PackNoteMessage(true, 0, 67, 120));
  rig.sound.Render(kRate / 4);
  EXPECT_TRUE(rig.out.Close());  // resets: every note released
  rig.sound.Render(kRate * 3);   // release tails and reverb
  const std::vector<int16_t> after = rig.sound.Render(kRate / 4);
  EXPECT_LT(Rms(after, 0, kRate / 4), 2.0);
  EXPECT_FALSE(rig.out.SendShort(PackNoteMessage(true, 0, 60, 100)));  // closed
}

// The expression level (the music select's preview, its fades) makes the built-in
// synthesizer softer on a note already sounding, and 100 gives it its loudness back.
TEST(BuiltInSynth, TheExpressionLevelSoftensASoundingNoteAndGivesItBack) {
  SynthRig rig;
  ASSERT_TRUE(rig.synth.IsReady());
  ASSERT_TRUE(rig.out.Open(kMidiMapper));
  rig.out.SendShort(PackShortMessage(0xC0, 19, 0));  // church organ: it holds its level
  rig.out.SendShort(PackNoteMessage(true, 0, 60, 100));
  rig.sound.Render(kRate * 2);  // the attack and the reverb settled
  const double full = Rms(rig.sound.Render(kRate / 4), 0, kRate / 4);
  rig.out.SetExpressionLevel(50);
  rig.sound.Render(kRate / 2);
  const double soft = Rms(rig.sound.Render(kRate / 4), 0, kRate / 4);
  rig.out.SetExpressionLevel(100);
  rig.sound.Render(kRate / 2);
  const double back = Rms(rig.sound.Render(kRate / 4), 0, kRate / 4);
  ASSERT_GT(full, 100.0);
  EXPECT_LT(soft, full * 0.6);
  EXPECT_GT(soft, 0.0);
  EXPECT_NEAR(back, full, full * 0.1);
}

TEST(BuiltInSynth, ProgramChangeSelectsADifferentSound) {
  auto render = [](int program) {
    SynthRig rig;
    EXPECT_TRUE(rig.out.Open(kMidiMapper));
    SendReset(rig.out, kResetGM);
    rig.out.SendShort(PackShortMessage(0xC0, static_cast<uint32_t>(program), 0));
    rig.out.SendShort(PackNoteMessage(true, 0, 60, 100));
    return rig.sound.Render(kRate / 5);
  };
  const std::vector<int16_t> piano = render(0), organ = render(19);
  ASSERT_GT(PeakOf(piano), 0);
  ASSERT_GT(PeakOf(organ), 0);
  EXPECT_NE(piano, organ);
}

TEST(BuiltInSynth, RendersAtTheRateTheOutputAsksFor) {
  SynthRig rig;
  EXPECT_TRUE(rig.out.Open(kMidiMapper));
  std::vector<int32_t> acc(22050 / 5 * 2, 0);
  rig.synth.Render(acc.data(), 64, 22050);  // the switch to 22050 Hz happens here
  rig.out.SendShort(PackNoteMessage(true, 0, 60, 100));
  rig.synth.Render(acc.data(), 22050 / 5, 22050);
  int peak = 0;
  for (int32_t s : acc) peak = std::max(peak, std::abs(s));
  EXPECT_GT(peak, 500);
}

// However loud the song, the mixed output never reaches full scale: a chord of 64 notes at
// full velocity on four channels, at every music volume, stays under the limiter's ceiling
// and still sounds loud.
TEST(BuiltInSynth, AChordOfSixtyFourLoudNotesNeverClips) {
  for (int32_t volume : {100, 60}) {
    SCOPED_TRACE(volume);
    SynthRig rig;
    rig.sound.SetVolumes(100, volume);
    ASSERT_TRUE(rig.out.Open(kMidiMapper));
    for (int32_t n = 0; n < 64; ++n) rig.out.SendShort(PackNoteMessage(true, n % 4, 36 + n, 127));
    const std::vector<int16_t> pcm = rig.sound.Render(kRate);
    EXPECT_LT(PeakOf(pcm), 32767);
    EXPECT_GT(PeakOf(pcm), 16000);
  }
}

// The synthesizer adds its sound without clipping it (the mixer's limiter takes care of the
// whole sum): what was there plus the note both survive, above and below full scale.
TEST(BuiltInSynth, RenderAddsToWhatIsThereWithoutClipping) {
  SynthRig rig;
  EXPECT_TRUE(rig.out.Open(kMidiMapper));
  rig.out.SendShort(PackNoteMessage(true, 0, 60, 127));
  std::vector<int32_t> acc(2048 * 2, 32767);
  rig.synth.Render(acc.data(), 2048, kRate);
  int above = 0, below = 0;
  for (int32_t s : acc) {
    above += s > 32767;
    below += s < 32767;
  }
  EXPECT_GT(above, 0);  // the note's positive half-waves went past full scale
  EXPECT_GT(below, 0);  // the negative ones pulled samples down
}

TEST(BuiltInSynth, AMissingSoundFontIsLoggedAndEverythingStaysSilent) {
  std::remove("synth_test_ErrorLog.txt");
  SynthRig rig{"/nonexistent/none.sf2"};
  EXPECT_FALSE(rig.synth.IsReady());
  EXPECT_NE(ReadFile("synth_test_ErrorLog.txt").find("SoundFont"), std::string::npos);
  EXPECT_FALSE(rig.out.Open(kMidiMapper));  // the mapper cannot sound: MidiOut stays closed
  rig.synth.ShortMessage(PackNoteMessage(true, 0, 60, 100));
  EXPECT_EQ(PeakOf(rig.sound.Render(kRate / 10)), 0);
}

TEST(BuiltInSynth, SoundFontSearchPrefersFluidR3ThenTimGM6mb) {
  const std::vector<std::string> c = platform::SoundFontCandidates();
  ASSERT_GE(c.size(), 2u);
  EXPECT_NE(c[0].find("FluidR3_GM"), std::string::npos);
  EXPECT_NE(c[1].find("TimGM6mb"), std::string::npos);
  EXPECT_FALSE(platform::FindSoundFont().empty());
}

TEST(BuiltInSynth, RecordingPortForwardsToTheSynthAndLogsEveryMessage) {
  SynthRig rig;
  int64_t now = 0;
  platform::RecordingMidiOutputPorts recorder{[&] { return now; }, &rig.ports};
  MidiOut out{recorder};
  ASSERT_TRUE(out.Open(kMidiMapper));
  SendReset(out, kResetXG);
  now = 250;
  out.SendShort(PackNoteMessage(true, 0, 72, 90));
  const std::vector<int16_t> pcm = rig.sound.Render(kRate / 5);
  EXPECT_EQ(recorder.Lines(),
            (std::vector<std::string>{"0 f0 43 10 4c 00 00 7e 00 f7", "250 90 48 5a"}));
  EXPECT_GT(PeakOf(pcm), 500);
  EXPECT_EQ(recorder.Name(-1), "MIDI Mapper");
}

TEST(SystemMidiPorts, WithoutAMidiSystemThereAreNoPortsAndNothingThrows) {
  platform::ErrorLog log{"synth_test_ErrorLog.txt"};
  platform::SystemMidiInputPorts in{&log};
  platform::SystemMidiOutputPorts out{nullptr, &log};
  // This machine has no ALSA sequencer; elsewhere ports may exist, but opening a port past the
  // end must fail and a null synth cannot serve the mapper.
  const int32_t inputs = in.Count(), outputs = out.Count();
  for (int32_t i = 0; i < outputs; ++i) EXPECT_NE(out.Name(i), "") << i;
  EXPECT_EQ(in.Open(
                inputs, [](void*, uint32_t) {}, nullptr),
            -1);
  EXPECT_FALSE(out.Open(outputs));
  EXPECT_FALSE(out.Open(-1));
  EXPECT_EQ(out.Name(-1), "MIDI Mapper");
  EXPECT_EQ(out.Name(outputs + 5), "");
  EXPECT_FALSE(out.SendShort(0x90));
}

TEST(SystemMidiPorts, SystemMidiAttachesTheSynthToTheSoundDevice) {
  platform::ErrorLog log{"synth_test_ErrorLog.txt"};
  HeadlessSound sound;
  sound.SetPrimaryFormat({kRate, 2, 16});
  platform::SystemMidi midi{sound, log};
  MidiOut out{midi.out};
  ASSERT_TRUE(out.Open(kMidiMapper));
  out.SendShort(PackNoteMessage(true, 9, 38, 120));  // snare on the drum channel
  EXPECT_GT(PeakOf(sound.Render(kRate / 5)), 500);
}

}  // namespace
}  // namespace koravi
