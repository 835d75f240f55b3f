// CPU time of one play frame: events from the cursor, sampling, lanes, the judge pass,
// sounding the lanes, the queue flush, score, gauge history and timers, in AUTO PLAY (every chip
// pressed and sounded) on a dense seven-octave song: a chord of seven chips, one per octave, every
// sixteenth at 150 BPM (70 chips a second).
//
// Arguments: song length in minutes, and the minute the measured frames start at. The cost
// per frame must be the same for a 1-minute and a 60-minute song and early or late in it.
// BM_PlayFrameDrawn adds the play screen's drawing on the wide default skin (all seven
// octaves and both wheels), the whole frame but for the present.
// Counters: allocations per frame (must be 0) and chips judged per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/support/allocation_counter.h"
#include "bench/support/ratio.h"
#include "input/input.h"
#include "midi/midi_event_queue.h"
#include "midi/midi_out.h"
#include "platform/headless/headless_joystick.h"
#include "platform/headless/headless_midi.h"
#include "platform/headless/headless_platform.h"
#include "play/play_engine.h"
#include "play/play_screen.h"
#include "resources/resource_file.h"
#include "script/compiler.h"

namespace {
using namespace koravi;

constexpr int32_t kFrameMs = 16;  // a 60 Hz display
constexpr int32_t kBpm = 150;

// Sixteenths at 150 BPM: 100 ms each, 600 to the minute.
std::string DenseScript(int32_t minutes) {
  std::string s = "#title bench\n#bpm 150\n#blank 0\n#start\n\"all\"[@1 v100]\n";
  const char* letters = "cdefgab";
  const int32_t chords = minutes * 600;
  s.reserve(static_cast<size_t>(chords) * 32);
  for (int32_t i = 0; i < chords; ++i) {
    s += '(';
    for (int32_t o = 0; o < 7; ++o) {
      s += 'o';
      s += static_cast<char>('0' + o);
      s += letters[(i + o) % 7];
    }
    s += ")16";
    s += (i % 16 == 15) ? '\n' : ' ';
  }
  return s + "\n#\n";
}

struct CompiledBench {
  CompiledSong song;
  SongHeader header{};
  ScriptErrors errors;
};

CompiledBench& SongOf(int32_t minutes) {
  static std::map<int32_t, std::unique_ptr<CompiledBench>> cache;
  auto& slot = cache[minutes];
  if (!slot) {
    slot = std::make_unique<CompiledBench>();
    const std::string path = "/tmp/koravi_bench_play_" + std::to_string(minutes) + ".pms";
    std::ofstream(path, std::ios::binary) << DenseScript(minutes);
    CompileContext cc{slot->header, slot->errors, 2, nullptr};
    CompileScriptFile(path, 0, &slot->song, cc);
  }
  return *slot;
}

class NullPorts final : public platform::MidiOutputPorts {
 public:
  int32_t Count() override { return 0; }
  std::string Name(int32_t) override { return {}; }
  bool Open(int32_t) override { return open_ = true; }
  bool IsOpen() const override { return open_; }
  void Reset() override {}
  void Close() override { open_ = false; }
  bool SendShort(uint32_t) override { return open_ && ++sent_ > 0; }
  bool SendLong(const uint8_t*, size_t) override { return open_; }

 private:
  bool open_ = false;
  int64_t sent_ = 0;
};

struct Bench {
  explicit Bench(CompiledBench& c) : compiled(c), out(ports), queue(out, settings, hp.sound) {
    SetDefaultSettings(&settings);
    if (!out.Open(-1)) std::abort();  // the counting port always opens
    sticks.Add(32);
    sticks.Add(32);
    km1.FindKmController(-1);
    km2.FindKmController(0);
    midiIn.OpenAll();
    values = ReadSongValues(c.header);
  }
  CompiledBench& compiled;
  Settings settings{};
  platform::HeadlessPlatform hp{"/dev/null"};
  NullPorts ports;
  platform::ScriptedMidiInputPorts midiPorts{{"in"}};
  platform::VirtualJoystickSystem sticks;
  KeyboardInput keyboard{hp.keyboard};
  MidiKeyboardInput midiIn{midiPorts};
  KmController km1{sticks}, km2{sticks};
  MidiOut out;
  MidiEventQueue queue;
  PlayRequest request;
  PlayState state{};
  PlayDrawer drawer;
  SongValues values;
};

// The real play screen on the wide default skin of the build's game folder, drawing into the
// headless back buffer (the present is left out: it is the display's copy to the window).
struct WideSkinScreen {
  explicit WideSkinScreen(Bench& b)
      : screen({b.hp.display, b.hp.text, &b.hp.errorLog, b.settings, b.request, skinPlanes, font}) {
    ResourceFile::SetWorkingFolder(KORAVI_GAME_DIR);
    ResourceFile file;
    if (file.Read("image\\font.bmp") == ResourceFile::kOk &&
        font.LoadBitmap(file.GetMemory(), file.GetSize()))
      font.SetColorKey(0);
    screen.LoadSkin("skin\\defwide.txt");
  }
  // Every bitmap the skin names loaded, and the font: a frame drawn without them would
  // cost next to nothing.
  bool Loaded() const {
    bool any = false;
    for (size_t i = 0; i < skinPlanes.size(); ++i) {
      if (screen.Layout().bitmapNames[i][0] == '\0') continue;
      if (skinPlanes[i].Empty()) return false;
      any = true;
    }
    return any && !font.Empty();
  }
  std::array<platform::Plane, kSkinPlaneCount> skinPlanes;
  platform::Plane font;
  PlayScreen screen;
};

// One frame in the play loop's order; `drawer` null leaves the drawing out.
void Frame(PlayEngine& e, int32_t previous, int32_t now, bool guide, PlayDrawer* drawer) {
  e.UpdateScore();
  e.RecordGaugeHistory(now);
  if (guide) e.MarkGuideAt(now);
  e.RunEvents(previous, now);
  e.SampleKeys();
  e.UpdateLanes(now);
  e.JudgePending(now);
  if (e.State().laneChanged) e.SoundLanes(now);
  e.FlushQueue(e.Tick(now));
  if (drawer != nullptr) e.Draw(*drawer, e.Tick(now));
  e.CountDownTimers(kFrameMs);
}

// Arguments: minutes, start minute; `draw` adds the play screen's drawing to every measured
// frame, `heavy` the options that draw the most (translucent key flashes, guide marks).
void RunPlayFrames(benchmark::State& st, bool draw, bool heavy = false) {
  const int32_t minutes = static_cast<int32_t>(st.range(0));
  const int32_t startMs = static_cast<int32_t>(st.range(1)) * 60000;
  CompiledBench& compiled = SongOf(minutes);
  if (compiled.header.hasErrors) {
    st.SkipWithError("the bench song did not compile");
    return;
  }
  Bench b(compiled);
  if (heavy) b.settings.translucent = b.settings.guide = true;
  const bool guide = b.settings.guide;
  std::unique_ptr<WideSkinScreen> wide;
  if (draw) {
    wide = std::make_unique<WideSkinScreen>(b);
    if (!wide->Loaded()) {
      st.SkipWithError("the wide skin or the font did not load from " KORAVI_GAME_DIR);
      return;
    }
  }
  PlayDrawer& drawer = draw ? static_cast<PlayDrawer&>(wide->screen) : b.drawer;
  PlayContext ctx{b.settings, b.hp.View(), InputDevices{b.keyboard, b.midiIn, b.km1, b.km2},
                  b.out,      b.queue,     compiled.header,
                  b.request,  b.state,     drawer,
                  nullptr};
  PlayEngine engine(ctx, compiled.song, b.values, kModeAutoPlay);
  const CompiledSong& song = compiled.song;
  int32_t previous = kFirstPreviousMs, now = 0;
  auto restart = [&] {
    engine.Rewind();
    engine.ResetState();
    previous = kFirstPreviousMs;
    for (now = 0; now < startMs; now += kFrameMs) {
      Frame(engine, previous, now, guide, nullptr);
      previous = now;
    }
  };
  restart();
  int64_t frames = 0;
  const int32_t judgedBefore = b.state.judgedCount;
  int64_t judged = 0;
  const int64_t allocationsBefore = koravi::bench::AllocationCount();
  int64_t restartAllocations = 0;  // a new play renders its title plate (BeginPlay)
  for (auto _ : st) {
    if (now >= song.musicTimeMs) {
      st.PauseTiming();
      judged += b.state.judgedCount;
      const int64_t before = koravi::bench::AllocationCount();
      restart();
      restartAllocations += koravi::bench::AllocationCount() - before;
      judged -= b.state.judgedCount;
      st.ResumeTiming();
    }
    Frame(engine, previous, now, guide, draw ? &drawer : nullptr);
    previous = now;
    now += kFrameMs;
    ++frames;
  }
  judged += b.state.judgedCount - judgedBefore;
  st.counters["allocs_per_frame"] = static_cast<double>(koravi::bench::AllocationCount() -
                                                        allocationsBefore - restartAllocations) /
                                    frames;
  st.counters["chips_per_frame"] = static_cast<double>(judged) / frames;
  st.counters["song_chips"] = compiled.song.chipCount;
  if (draw) benchmark::DoNotOptimize(b.hp.display.BackBuffer().Pixels());
}

void BM_PlayFrame(benchmark::State& st) { RunPlayFrames(st, false); }
void BM_PlayFrameDrawn(benchmark::State& st) { RunPlayFrames(st, true); }
void BM_PlayFrameDrawnHeavy(benchmark::State& st) { RunPlayFrames(st, true, true); }
BENCHMARK(BM_PlayFrame)->Args({1, 0})->Args({60, 0})->Args({60, 58})->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PlayFrameDrawn)
    ->Args({1, 0})
    ->Args({60, 0})
    ->Args({60, 58})
    ->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PlayFrameDrawnHeavy)->Args({60, 0})->Unit(benchmark::kNanosecond);

KORAVI_BENCH_RATIO("drawn frame of a 60-minute song / a 1-minute one", "BM_PlayFrameDrawn/60/0",
                   "BM_PlayFrameDrawn/1/0", 1.1);
KORAVI_BENCH_RATIO("drawn frame at minute 58 of 60 / a 1-minute song", "BM_PlayFrameDrawn/60/58",
                   "BM_PlayFrameDrawn/1/0", 1.1);
KORAVI_BENCH_RATIO("whole play frame, wide skin / memcpy of a frame", "BM_PlayFrameDrawn/60/0",
                   "BM_MemcpyFrame", 2.0);
KORAVI_BENCH_BUDGET("whole play frame, wide skin / 1 ms budget", "BM_PlayFrameDrawn/60/0", 1e-3,
                    1.0);
KORAVI_BENCH_RATIO("same with translucent flashes and guide marks / memcpy",
                   "BM_PlayFrameDrawnHeavy/60/0", "BM_MemcpyFrame");
KORAVI_BENCH_RATIO("frame without drawing, 60-minute song / 1-minute", "BM_PlayFrame/60/0",
                   "BM_PlayFrame/1/0", 1.1);
KORAVI_BENCH_RATIO("frame without drawing, minute 58 of 60 / 1-minute", "BM_PlayFrame/60/58",
                   "BM_PlayFrame/1/0", 1.1);

}  // namespace
