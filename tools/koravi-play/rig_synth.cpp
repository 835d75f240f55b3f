// A tone synthesizer for headless plays: 32 voices of a sine with its octave, a short attack
// and release, velocity as loudness. Channel 9 (drums) plays a short noise burst. All Sound
// Off, All Notes Off and Reset silence everything. No allocation while rendering.
#include "rig_synth.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>

#ifdef KORAVI_HAVE_FLUIDSYNTH
#include "platform/midi/fluid_synth.h"
#endif

namespace koravi::playrig {
namespace {

constexpr int32_t kVoices = 32;
constexpr double kPi = 3.14159265358979323846;

// The synthesizer is its own MIDI port and its own audio source. The mutex guards the voices, so
// messages and rendering may come from different threads.
class ToneSynth final : public RigSynth,
                        public platform::MidiOutputPorts,
                        public platform::AudioSource {
 public:
  platform::MidiOutputPorts* Port() override { return this; }
  platform::AudioSource* Source() override { return this; }

  int32_t Count() override { return 0; }
  std::string Name(int32_t) override { return "koravi tone synthesizer"; }
  // Only port -1 is accepted; asking for any other number fails and also leaves the port closed.
  bool Open(int32_t port) override { return open_ = port == -1; }
  bool IsOpen() const override { return open_; }
  void Reset() override { Silence(); }
  void Close() override {
    Silence();
    open_ = false;
  }
  bool SendShort(uint32_t message) override {
    if (!open_) return false;
    const uint32_t status = message & 0xF0, channel = message & 0x0F;
    const int32_t d1 = (message >> 8) & 0x7F, d2 = (message >> 16) & 0x7F;
    std::lock_guard<std::mutex> lock(mutex_);
    // A note-on with velocity 0 counts as a note-off, as MIDI defines it. The controller branch
    // clears the voices itself because Silence would lock the mutex already held here, and
    // std::mutex cannot be locked twice by one thread.
    if (status == 0x90 && d2 > 0)
      Start(channel, d1, d2);
    else if (status == 0x80 || status == 0x90)
      Stop(channel, d1);
    else if (status == 0xB0 && (d1 == 120 || d1 == 123))
      for (Voice& v : voices_) v.active = false;
    return true;
  }
  bool SendLong(const uint8_t*, size_t) override {
    if (open_) Silence();  // every reset a song sends is a system-exclusive message
    return open_;
  }

  // Mixes into the buffer instead of overwriting it, so what is already there is kept and must be
  // valid.
  void Render(int32_t* stereo, int32_t frames, int32_t rate) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Lengths in frames: at 44100 Hz the attack takes 220.5 and the release 3528.
    const double attack = rate * 0.005, release = rate * 0.08;
    for (Voice& v : voices_) {
      if (!v.active) continue;
      const double step = 2 * kPi * v.frequency / rate;
      for (int32_t i = 0; i < frames; ++i) {
        double env = v.age < attack ? v.age / attack : 1.0;
        if (v.released) {
          // The release scales the attack level, so a note let go during its attack fades from
          // where it stands without a jump.
          env *= 1.0 - v.releaseAge / release;
          if (++v.releaseAge >= release) {
            v.active = false;
            break;
          }
        }
        double s;
        if (v.drum) {
          v.noise = v.noise * 1103515245u + 12345u;
          // Maps 15 bits of the generator, 0 to 32767, to the range from -1 to just below 1.
          s = ((v.noise >> 16) & 0x7FFF) / 16384.0 - 1.0;
          // The burst falls to about 37 % every 50 ms.
          env *= std::exp(-v.age / (rate * 0.05));
        } else {
          // The weights add up to 1, so a tone never exceeds its gain.
          s = std::sin(v.phase) * 0.8 + std::sin(2 * v.phase) * 0.2;
        }
        v.phase += step;
        ++v.age;
        const int32_t sample = static_cast<int32_t>(s * env * v.gain);
        stereo[2 * i] = Clamp(stereo[2 * i] + sample);
        stereo[2 * i + 1] = Clamp(stereo[2 * i + 1] + sample);
      }
    }
  }

 private:
  struct Voice {
    bool active = false, released = false, drum = false;
    uint32_t channel = 0, noise = 1;
    int32_t note = 0;
    double frequency = 0, phase = 0, gain = 0, age = 0, releaseAge = 0;
  };
  // Keeps the mix in 16-bit range. Five voices at the full gain of 6000 reach 30000 and fit; a
  // sixth in phase would not.
  static int32_t Clamp(int32_t v) { return v > 32767 ? 32767 : v < -32768 ? -32768 : v; }
  void Silence() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& v : voices_) v.active = false;
  }
  // Takes the first free voice, or the one that has sounded longest when all are busy. The caller
  // must hold the mutex.
  void Start(uint32_t channel, int32_t note, int32_t velocity) {
    Voice* slot = &voices_[0];
    for (Voice& v : voices_) {
      if (!v.active) {
        slot = &v;
        break;
      }
      if (v.age > slot->age) slot = &v;
    }
    *slot = Voice{};
    slot->active = true;
    slot->channel = channel;
    slot->note = note;
    slot->drum = channel == 9;
    // Equal temperament around note 69 at 440 Hz; note 81, twelve steps up, gives 880.
    slot->frequency = 440.0 * std::pow(2.0, (note - 69) / 12.0);
    slot->gain = 6000.0 * velocity / 127.0;
  }
  // Releases every matching voice, since a note struck twice holds two. They fade out in Render
  // and become free there. The caller must hold the mutex.
  void Stop(uint32_t channel, int32_t note) {
    for (Voice& v : voices_)
      if (v.active && !v.released && v.channel == channel && v.note == note) v.released = true;
  }

  std::mutex mutex_;
  std::array<Voice, kVoices> voices_{};
  bool open_ = false;
};

}  // namespace

std::unique_ptr<RigSynth> CreateToneSynth() { return std::make_unique<ToneSynth>(); }

#ifdef KORAVI_HAVE_FLUIDSYNTH
namespace {

// Port -1 on the built-in FluidSynth synthesizer, without any system MIDI client.
class FluidRigSynth final : public RigSynth, public platform::MidiOutputPorts {
 public:
  explicit FluidRigSynth(const std::string& soundFont) : synth_(nullptr, 44100, soundFont) {}
  bool Ready() const { return synth_.IsReady(); }
  platform::MidiOutputPorts* Port() override { return this; }
  // Points into this object, so it must be detached before the object is destroyed.
  platform::AudioSource* Source() override { return &synth_; }

  int32_t Count() override { return 0; }
  std::string Name(int32_t) override { return "MIDI Mapper"; }
  bool Open(int32_t port) override { return open_ = port == -1; }
  bool IsOpen() const override { return open_; }
  void Reset() override { synth_.AllNotesOff(); }
  void Close() override {
    synth_.AllNotesOff();
    open_ = false;
  }
  bool SendShort(uint32_t message) override {
    // Messages sent while the port is closed are dropped and reported as false.
    if (open_) synth_.ShortMessage(message);
    return open_;
  }
  bool SendLong(const uint8_t* bytes, size_t size) override {
    if (open_) synth_.SystemExclusive(bytes, size);
    return open_;
  }

 private:
  platform::FluidSynthesizer synth_;
  bool open_ = false;
};

}  // namespace
#endif

std::unique_ptr<RigSynth> CreateRigSynth(const std::string& soundFont) {
#ifdef KORAVI_HAVE_FLUIDSYNTH
  auto fluid = std::make_unique<FluidRigSynth>(soundFont);
  // A synthesizer that is not ready is discarded and the tone synthesizer takes its place, so the
  // result is never null.
  if (fluid->Ready()) return fluid;
#endif
  (void)soundFont;
  return CreateToneSynth();
}

}  // namespace koravi::playrig
