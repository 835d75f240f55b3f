// Per-frame costs of the devices: one play sampling with every device enabled, one menu read,
// a queue frame (add a chord, flush it) and the synthesizer rendering one 10 ms block. The
// per-frame benchmarks also report the heap allocations a frame makes (expected 0).
#include <benchmark/benchmark.h>

#include "settings/settings.h"
#include "bench/support/allocation_counter.h"
#include "input/input.h"
#include "midi/midi_event_queue.h"
#include "platform/headless/headless_joystick.h"
#include "platform/headless/headless_midi.h"
#include "platform/headless/headless_platform.h"
#include "platform/midi/fluid_synth.h"
#include "platform/midi/system_midi.h"

namespace {
using namespace koravi;

// Allocations per iteration since `before`.
void ReportAllocations(benchmark::State& state, int64_t before) {
  // With no iterations the divisor is 1, so the counter shows the raw difference instead of
  // dividing by zero.
  const double iterations = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocationCount() - before) / iterations;
}

// Input state shared by the two sampling benchmarks. The constructor leaves ten MIDI notes, one
// key and one stick button down, and neither benchmark releases them, so every iteration reads the
// same held inputs.
struct Rig {
  Rig() {
    sticks.Add(32);
    sticks.Add(32);
    settings.midiInput = settings.kmController = 1;
    settings.midiInputBase = 24;
    settings.midiBender = settings.primalWheel = settings.secondWheel = WheelLanes::kBoth;
    // Thirteen slots in a row: slot 42 gets key 16 and slot 54 gets key 28. Key 20, pressed below,
    // therefore belongs to slot 46.
    for (int s = 42; s < 55; ++s) settings.keyAssignment[s] = 16 + s - 42;
    midi.OpenAll();
    km1.FindKmController(-1);
    km2.FindKmController(0);
    // Note-on packed low byte first: status, note, velocity. Note 48 gives 0x5A3090.
    for (int n = 48; n < 58; ++n) ports.Send(0, 0x90u | uint32_t(n) << 8 | 90u << 16);
    keyDevice.Press(20);
    sticks.SetButton(0, 8, true);
  }
  // The devices stand before the readers because members are initialised in declaration order and
  // each reader's initialiser uses its device.
  platform::ScriptedKeyboard keyDevice;
  platform::ScriptedMidiInputPorts ports{{"a"}};
  platform::VirtualJoystickSystem sticks;
  KeyboardInput keyboard{keyDevice};
  MidiKeyboardInput midi{ports};
  KmController km1{sticks}, km2{sticks};
  Settings settings{};
};

void BM_SamplePlayKeys(benchmark::State& state) {
  Rig rig;
  InputDevices d{rig.keyboard, rig.midi, rig.km1, rig.km2};
  PlayKeys keys;
  // Taken after the rig is built, so the allocations of its setup stay out of the count.
  const int64_t before = koravi::bench::AllocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(SamplePlayKeys(d, rig.settings, &keys));
  ReportAllocations(state, before);
}
BENCHMARK(BM_SamplePlayKeys);

void BM_ReadMenuInput(benchmark::State& state) {
  Rig rig;
  InputDevices d{rig.keyboard, rig.midi, rig.km1, rig.km2};
  const int64_t before = koravi::bench::AllocationCount();
  for (auto _ : state) {
    MenuInput m;
    ReadMenuInput(d, rig.settings, &m);
    benchmark::DoNotOptimize(m);
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_ReadMenuInput);

void BM_QueueChordFrame(benchmark::State& state) {
  platform::RecordingMidiOutputPorts ports{nullptr};
  ports.SetRefuseOpen(true);  // sends are dropped by MidiOut: measure the queue alone
  MidiOut out{ports};
  Settings settings{};
  settings.midiOutput = 1;
  MidiEventQueue queue{out, settings};
  int32_t tick = 0;
  const int64_t before = koravi::bench::AllocationCount();
  for (auto _ : state) {
    // The chord is spread over eight ticks and the flush tick falls inside it: the first frame
    // adds ticks 0 to 7 and flushes at 4, the next adds 8 to 15 and flushes at 12.
    for (int n = 0; n < 8; ++n) queue.AddNote(tick + n, true, 0, 60 + n, 100);
    queue.Flush(tick + 4);
    tick += 8;
  }
  ReportAllocations(state, before);
  // Runs after the report, so it is not counted; `tick` is now one past the last note added.
  queue.Flush(tick);
}
BENCHMARK(BM_QueueChordFrame);

void BM_SynthRender10ms(benchmark::State& state) {
  platform::FluidSynthesizer synth{nullptr, 44100};
  if (!synth.IsReady()) {
    state.SkipWithError("no SoundFont");
    return;
  }
  synth.ShortMessage(0x000013C0);  // church organ: the notes sustain for the whole run
  for (int n = 0; n < state.range(0); ++n)
    synth.ShortMessage(0x90u | uint32_t(48 + n) << 8 | 100u << 16);
  // 441 frames of two channels: 441 / 44100 s is 10 ms.
  std::vector<int32_t> block(441 * 2);
  for (auto _ : state) {
    // Each pass starts from silence, so no block carries into the next; the clearing is part of
    // the measured time.
    std::fill(block.begin(), block.end(), 0);
    synth.Render(block.data(), 441, 44100);
    benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK(BM_SynthRender10ms)->Arg(1)->Arg(16);

}  // namespace
