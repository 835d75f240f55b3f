// koravi-latency: how long a key takes to sound in a real play. The game's own play (NORMAL
// mode, the real play screen drawn and presented through SDL, the built-in synthesizer behind
// the SDL audio device) runs a song without chips while a second thread pushes key presses
// into SDL's event queue, one at a time, each into silence. For every press it takes
//   key → MIDI:  from the push to the note-on leaving the MIDI layer (the output port's send);
//   key → sound: from the push to the end of the audio callback whose buffer carries the
//                note's first audible sample (|sample| >= 32, about -60 dBFS);
// and prints the median and the 99th percentile of each, with the device buffer SDL reports
// (what a sample leaving the callback still waits before it reaches the speaker).
//
//   koravi-latency [--presses N] [--rate HZ] [--game DIR] [--song FILE.pms]
//
// --rate: the sound format's rate (11025, 22050 or 44100; default the game's, 22050).
//
// Video and audio are SDL's: run it under Xvfb (or SDL_VIDEODRIVER=dummy). Without
// SDL_AUDIODRIVER the tool picks SDL's "disk" driver writing to /dev/null, which paces the
// callbacks in real time like a sound card (for machines with no sound device).
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "input/input.h"
#include "midi/midi_event_queue.h"
#include "midi/midi_out.h"
#include "platform/midi/system_midi.h"
#include "platform/sdl/present_pacer.h"
#include "platform/sdl/sdl_keymap.h"
#include "platform/sdl/sdl_platform.h"
#include "play/play.h"
#include "play/play_screen.h"
#include "resources/resource_file.h"
#include "script/compiler.h"
#include "settings/settings.h"
#ifdef KORAVI_LATENCY_EXTERNAL
#include "tools/latency/external.h"
#endif

namespace koravi {
namespace {

using platform::SdlNowNs;

constexpr int32_t kAudible = 32;          // |sample| at or above this is heard (about -60 dBFS)
constexpr int64_t kQuietNs = 30'000'000;  // silence needed before the next press
constexpr int64_t kHoldNs = 20'000'000;   // key down this long
constexpr int64_t kGiveUpNs = 1'000'000'000;
constexpr uint8_t kKey = 0x2C;  // Z: the lowest white key of the default layout

// One press as the threads see it: the injector fills `pushed`, the MIDI port `midi`, the
// audio callback `sound`. Zero means not yet.
struct Press {
  std::atomic<int64_t> pushed{0}, midi{0}, sound{0};
};

// The MIDI output port as the play sees it: every send goes through to the real ports; the
// first note-on after a press stamps it.
class ProbeMidiOut final : public platform::MidiOutputPorts {
 public:
  ProbeMidiOut(platform::MidiOutputPorts& inner, std::atomic<Press*>& current)
      : inner_(inner), current_(current) {}
  int32_t Count() override { return inner_.Count(); }
  std::string Name(int32_t port) override { return inner_.Name(port); }
  bool Open(int32_t port) override { return inner_.Open(port); }
  bool IsOpen() const override { return inner_.IsOpen(); }
  void Reset() override { inner_.Reset(); }
  void Close() override { inner_.Close(); }
  bool SendShort(uint32_t message) override {
    const bool sent = inner_.SendShort(message);
    const bool noteOn = (message & 0xF0) == 0x90 && ((message >> 16) & 0x7F) != 0;
    Press* p = current_.load();
    if (noteOn && p != nullptr && p->midi.load() == 0) p->midi.store(SdlNowNs());
    return sent;
  }
  bool SendLong(const uint8_t* bytes, size_t size) override { return inner_.SendLong(bytes, size); }

 private:
  platform::MidiOutputPorts& inner_;
  std::atomic<Press*>& current_;
};

// The synthesizer as the mixer sees it, rendered alone first so its own sound can be looked
// at, then added in. Runs inside the audio callback.
class ProbeSource final : public platform::AudioSource {
 public:
  ProbeSource(platform::AudioSource& synth, std::atomic<Press*>& current)
      : synth_(synth), current_(current) {}
  void Render(int32_t* stereo, int32_t frames, int32_t rate) override {
    frames = std::min<int32_t>(frames, kMaxFrames);
    std::fill_n(scratch_.begin(), frames * 2, 0);
    synth_.Render(scratch_.data(), frames, rate);
    bool audible = false;
    for (int32_t i = 0; i < frames * 2; ++i) {
      audible = audible || std::abs(scratch_[i]) >= kAudible;
      stereo[i] = std::clamp(stereo[i] + scratch_[i], -32768, 32767);
    }
    const int64_t now = SdlNowNs();
    if (!audible) return;
    lastAudible.store(now);
    Press* p = current_.load();
    if (p != nullptr && p->midi.load() != 0 && p->sound.load() == 0) p->sound.store(now);
  }
  std::atomic<int64_t> lastAudible{0};

 private:
  static constexpr int32_t kMaxFrames = 1024;  // the mixer's chunk
  platform::AudioSource& synth_;
  std::atomic<Press*>& current_;
  std::array<int32_t, kMaxFrames * 2> scratch_{};
};

// The display as the play sees it: how long each frame takes from the moment a present is due
// (the play then draws it) to the end of the present. A key that arrives meanwhile waits
// for it.
class ProbeDisplay final : public platform::Display {
 public:
  explicit ProbeDisplay(platform::Display& inner) : inner_(inner) {}
  platform::Plane& BackBuffer() override { return inner_.BackBuffer(); }
  bool SetMode(bool fullScreen, int32_t bits) override { return inner_.SetMode(fullScreen, bits); }
  bool IsFullScreen() const override { return inner_.IsFullScreen(); }
  bool PresentDue() const override {
    const bool due = inner_.PresentDue();
    if (due) dueAt_ = SdlNowNs();
    return due;
  }
  int32_t MsUntilPresentDue() const override { return inner_.MsUntilPresentDue(); }
  bool NeedsRepaint() const override { return inner_.NeedsRepaint(); }
  void Present() override {
    inner_.Present();
    if (dueAt_ != 0) frameMs.push_back(static_cast<double>(SdlNowNs() - dueAt_) / 1e6);
    dueAt_ = 0;
  }
  std::vector<double> frameMs;

 private:
  platform::Display& inner_;
  mutable int64_t dueAt_ = 0;
};

void PushKey(bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(platform::ScancodeFromDik(kKey));
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  e.key.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}

void SleepNs(int64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

// Presses one after another, each once the synthesizer has been quiet for a while, at a
// random phase against the display's refresh and the audio callbacks.
// Once a press has been heard its note is cut off at the synthesizer (all sound off on every
// channel), so the next press comes out of silence without waiting for the note's release.
void InjectPresses(std::vector<Press>& presses, std::atomic<Press*>& current,
                   const ProbeSource& probe, platform::FluidSynthesizer& synth,
                   std::atomic<bool>& stop) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int64_t> jitter(0, 17'000'000);
  SleepNs(500'000'000);  // the play's first frames, and its reset of the synthesizer
  // No reverb or chorus send, so that no tail outlasts a cut-off note.
  for (uint32_t ch = 0; ch < 16; ++ch) {
    synth.ShortMessage(0xB0 | ch | 91u << 8);
    synth.ShortMessage(0xB0 | ch | 93u << 8);
  }
  for (Press& p : presses) {
    const int64_t waitFrom = SdlNowNs();
    while (!stop.load() && SdlNowNs() - probe.lastAudible.load() < kQuietNs &&
           SdlNowNs() - waitFrom < kGiveUpNs)
      SleepNs(1'000'000);
    SleepNs(jitter(random));
    if (stop.load()) break;
    current.store(&p);
    p.pushed.store(SdlNowNs());
    PushKey(true);
    SleepNs(kHoldNs);
    PushKey(false);
    const int64_t since = SdlNowNs();
    while (!stop.load() && p.sound.load() == 0 && SdlNowNs() - since < kGiveUpNs)
      SleepNs(1'000'000);
    current.store(nullptr);
    for (uint32_t ch = 0; ch < 16; ++ch) {
      synth.ShortMessage(0xB0 | ch | 120u << 8);
      synth.ShortMessage(0xB0 | ch | 91u << 8);
      synth.ShortMessage(0xB0 | ch | 93u << 8);
    }
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

struct Figures {
  double median = 0, p99 = 0;
  size_t count = 0;
};

Figures Summarize(std::vector<double> ms) {
  Figures f;
  f.count = ms.size();
  if (ms.empty()) return f;
  std::sort(ms.begin(), ms.end());
  auto at = [&ms](double q) {
    const size_t i = static_cast<size_t>(q * static_cast<double>(ms.size() - 1) + 0.5);
    return ms[std::min(i, ms.size() - 1)];
  };
  f.median = at(0.5);
  f.p99 = at(0.99);
  return f;
}

struct Options {
  int32_t presses = 1000;
  int32_t rate = 0;  // 0: the game's default sound format
  std::string game = KORAVI_LATENCY_GAME_DIR;
  std::string song = KORAVI_LATENCY_SONG;
};

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    if (a == "--presses")
      o->presses = std::max(1, std::atoi(argv[++i]));
    else if (a == "--rate")
      o->rate = std::atoi(argv[++i]);
    else if (a == "--game")
      o->game = argv[++i];
    else if (a == "--song")
      o->song = argv[++i];
    else
      return false;
  }
  return true;
}

int Run(const Options& o) {
  ResourceFile::SetWorkingFolder(o.game);  // the skin and the small font
  platform::SdlPlatform sdl("/dev/stderr");
  platform::Platform& view = sdl.View();
  if (o.rate > 0) {
    platform::SoundFormat format = view.sound().PrimaryFormat();
    format.rate = o.rate;
    if (!view.sound().SetPrimaryFormat(format)) return 2;
  }
  platform::SystemMidi midi(view.sound(), sdl.errorLog);
  midi.synth.SetEffects(false);  // no reverb tail outlasts a cut-off note
  if (!midi.synth.IsReady()) {
    std::fprintf(stderr, "koravi-latency: the built-in synthesizer has no SoundFont\n");
    return 1;
  }
  if (!sdl.audio->IsOpen()) {
    std::fprintf(stderr, "koravi-latency: no audio device\n");
    return 1;
  }
  std::atomic<Press*> current{nullptr};
  ProbeMidiOut ports(midi.out, current);
  ProbeSource probe(midi.synth, current);
  view.sound().AttachSource(&probe);
  view.Use(ports);
  ProbeDisplay display(view.display());
  view.Use(display);

  Settings settings{};
  SetDefaultSettings(&settings);
  settings.midiOutDevice = -1;
  CompiledSong song;
  SongHeader header;
  ScriptErrors errors;
  CompileContext compile{header, errors, ChoiceIndex(settings.difficult), &view.sound()};
  if (CompileScriptFile(o.song, settings.midiDelay, &song, compile) != kCompileOk) {
    std::fprintf(stderr, "koravi-latency: %s does not compile\n%s", o.song.c_str(),
                 errors.text.c_str());
    return 1;
  }
  KeyboardInput keyboard(view.keyboard());
  MidiKeyboardInput midiIn(view.midiIn());
  KmController km1(view.joysticks()), km2(view.joysticks());
  MidiOut out(view.midiOut());
  MidiEventQueue queue(out, settings, view.sound());
  PlayRequest request;
  ResetPlayRequest(&request);
  std::array<platform::Plane, kSkinPlaneCount> skinPlanes;
  platform::Plane font;
  ResourceFile file;
  if (file.Read("image\\font.bmp", platform::FileKind::kImage) == ResourceFile::kOk &&
      font.LoadBitmap(file.GetMemory(), file.GetSize()))
    font.SetColorKey(0);
  PlayScreen screen(
      {view.display(), view.text(), &sdl.errorLog, settings, request, skinPlanes, font});
  PlayState state{};
  PlayContext ctx{settings, view,  InputDevices{keyboard, midiIn, km1, km2},
                  out,      queue, header,
                  request,  state, screen,
                  nullptr};

  std::vector<Press> presses(static_cast<size_t>(o.presses));
  std::atomic<bool> stop{false};
  std::thread injector(InjectPresses, std::ref(presses), std::ref(current), std::cref(probe),
                       std::ref(midi.synth), std::ref(stop));
  const int64_t presentsBefore = sdl.display->PresentCount();
  const int64_t start = SdlNowNs();
  StartPlay(ctx, song, kModeNormal, 100);
  const double seconds = static_cast<double>(SdlNowNs() - start) / 1e9;
  stop.store(true);
  injector.join();
  view.sound().AttachSource(nullptr);

  std::vector<double> toMidi, toSound;
  size_t unheard = 0;
  for (const Press& p : presses) {
    if (p.pushed.load() == 0) continue;
    if (p.midi.load() == 0 || p.sound.load() == 0) {
      ++unheard;
      continue;
    }
    toMidi.push_back(static_cast<double>(p.midi.load() - p.pushed.load()) / 1e6);
    toSound.push_back(static_cast<double>(p.sound.load() - p.pushed.load()) / 1e6);
  }
  const Figures m = Summarize(toMidi), s = Summarize(toSound);
  const Figures frame = Summarize(display.frameMs);
  const platform::SoundFormat format = sdl.audio->Format();
  const int32_t buffer = sdl.audio->BufferFrames();
  const double bufferMs = 1000.0 * buffer / format.rate;
  std::printf("presses=%zu unheard=%zu\n", m.count, unheard);
  std::printf("key_to_midi_ms median=%.2f p99=%.2f\n", m.median, m.p99);
  std::printf("key_to_sound_ms median=%.2f p99=%.2f (leaving the audio callback)\n", s.median,
              s.p99);
  std::printf("device_buffer=%d frames at %d Hz (%.1f ms): key_to_speaker_ms median=%.2f\n", buffer,
              format.rate, bufferMs, s.median + bufferMs);
  std::printf("frame_ms (draw and present) median=%.2f p99=%.2f\n", frame.median, frame.p99);
  std::printf("presents_per_s=%.1f audio_driver=%s video_driver=%s soundfont=%s\n",
              static_cast<double>(sdl.display->PresentCount() - presentsBefore) / seconds,
              SDL_GetCurrentAudioDriver(), SDL_GetCurrentVideoDriver(),
              midi.synth.SoundFontPath().c_str());
  return m.count > 0 ? 0 : 1;
}

}  // namespace
}  // namespace koravi

int main(int argc, char** argv) {
#ifdef KORAVI_LATENCY_EXTERNAL
  if (argc > 1 && std::string(argv[1]) == "--external")
    return koravi::latency::RunExternal(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--calibration-trial")
    return koravi::latency::RunCalibrationTrial(argc, argv);
#endif
  koravi::Options options;
  if (!koravi::ParseOptions(argc, argv, &options)) {
    std::fprintf(
        stderr, "usage: koravi-latency [--presses N] [--rate HZ] [--game DIR] [--song FILE.pms]\n");
    return 2;
  }
  // A tool, not the game: SDL's own variables pick a real-time output where none is given.
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  return koravi::Run(options);
}
