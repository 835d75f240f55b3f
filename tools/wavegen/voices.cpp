// Each voice is a sum of simple parts (a pitch-swept sine, band-limited noise bursts, inharmonic
// partials) under exponential envelopes, rendered in floating point and scaled once to a fixed
// peak. A short fade at both ends keeps the first and last samples at zero.
#include "voices.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace koravi::wavegen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPeak = 0.4 * 32767.0;  // room for several voices and the synthesizer

// A small fixed-seed generator: the same noise on every build and every machine.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// One-pole filters over the noise: a low pass, and a high pass as its complement.
struct OnePole {
  double a = 0.0, y = 0.0;
  OnePole(double cutoffHz) : a(1.0 - std::exp(-2.0 * kPi * cutoffHz / kVoiceRate)) {}
  double Low(double x) { return y += a * (x - y); }
  double High(double x) { return x - Low(x); }
};

using Buffer = std::vector<double>;

Buffer Frames(double seconds) { return Buffer(static_cast<size_t>(seconds * kVoiceRate), 0.0); }
double Time(size_t i) { return static_cast<double>(i) / kVoiceRate; }
double Decay(double t, double tau) { return std::exp(-t / tau); }

// Bass drum: a sine swept down from 150 Hz to 48 Hz with a short click of filtered noise.
Buffer Kick() {
  Buffer b = Frames(0.45);
  Noise noise(7);
  OnePole click(3000.0);
  double phase = 0.0;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = Time(i);
    const double freq = 48.0 + 102.0 * Decay(t, 0.035);
    phase += 2.0 * kPi * freq / kVoiceRate;
    b[i] = std::sin(phase) * Decay(t, 0.16) + 0.3 * click.Low(noise.Next()) * Decay(t, 0.004);
  }
  return b;
}

// Snare: a 190 Hz body under a brighter, longer noise rattle.
Buffer Snare() {
  Buffer b = Frames(0.3);
  Noise noise(11);
  OnePole bright(1200.0);
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = Time(i);
    const double body = std::sin(2.0 * kPi * 190.0 * t) * Decay(t, 0.05);
    b[i] = 0.6 * body + 0.9 * bright.High(noise.Next()) * Decay(t, 0.075);
  }
  return b;
}

// Hand clap: three quick noise bursts 11 ms apart, then the room tail of the last one.
Buffer Clap() {
  Buffer b = Frames(0.35);
  Noise noise(23);
  OnePole band(900.0), top(5000.0);
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = Time(i);
    double env = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double tk = t - 0.011 * k;
      if (tk >= 0.0) env = std::max(env, Decay(tk, k == 2 ? 0.09 : 0.006));
    }
    b[i] = top.Low(band.High(noise.Next())) * env;
  }
  return b;
}

// Closed hi-hat: high-passed noise, very short.
Buffer Hat() {
  Buffer b = Frames(0.12);
  Noise noise(31);
  OnePole air(7000.0);
  for (size_t i = 0; i < b.size(); ++i) b[i] = air.High(noise.Next()) * Decay(Time(i), 0.022);
  return b;
}

// Bell chime at 880 Hz: partials at the ratios of a struck bar, the higher ones dying first.
Buffer Chime() {
  Buffer b = Frames(1.6);
  const double ratios[] = {1.0, 2.76, 5.40, 8.93};
  const double levels[] = {1.0, 0.45, 0.22, 0.1};
  const double taus[] = {0.55, 0.25, 0.12, 0.06};
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = Time(i);
    double v = 0.0;
    for (int k = 0; k < 4; ++k)
      v += levels[k] * std::sin(2.0 * kPi * 880.0 * ratios[k] * t) * Decay(t, taus[k]);
    b[i] = v;
  }
  return b;
}

// Turntable-style scratch for the wheels: a noisy tone whose pitch runs up and back.
Buffer Scratch() {
  Buffer b = Frames(0.22);
  Noise noise(43);
  OnePole soft(2500.0);
  double phase = 0.0;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = Time(i);
    const double sweep = std::sin(kPi * t / 0.22);  // 0 → 1 → 0
    phase += 2.0 * kPi * (300.0 + 900.0 * sweep) / kVoiceRate;
    const double tone = std::sin(phase) + 0.5 * std::sin(2.0 * phase);
    b[i] = (0.6 * tone + 0.5 * soft.Low(noise.Next())) * sweep;
  }
  return b;
}

struct VoiceEntry {
  const char* name;
  Buffer (*make)();
};
constexpr VoiceEntry kVoices[] = {
    {"kick", Kick}, {"snare", Snare}, {"clap", Clap},
    {"hat", Hat},   {"chime", Chime}, {"scratch", Scratch},
};

// Fades of 2 ms in and 10 ms out, then one scale to the peak.
std::vector<int16_t> ToPcm(Buffer b) {
  const size_t in = std::min(b.size(), static_cast<size_t>(0.002 * kVoiceRate));
  const size_t out = std::min(b.size(), static_cast<size_t>(0.010 * kVoiceRate));
  for (size_t i = 0; i < in; ++i) b[i] *= static_cast<double>(i) / in;
  for (size_t i = 0; i < out; ++i) b[b.size() - 1 - i] *= static_cast<double>(i) / out;
  double peak = 0.0;
  for (double v : b) peak = std::max(peak, std::fabs(v));
  const double gain = peak > 0.0 ? kPeak / peak : 0.0;
  std::vector<int16_t> pcm(b.size());
  for (size_t i = 0; i < b.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(b[i] * gain));
  return pcm;
}

}  // namespace

const std::vector<std::string>& VoiceNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const VoiceEntry& v : kVoices) n.emplace_back(v.name);
    return n;
  }();
  return names;
}

bool SynthesizeVoice(const std::string& name, std::vector<int16_t>* out) {
  out->clear();
  for (const VoiceEntry& v : kVoices) {
    if (name == v.name) {
      *out = ToPcm(v.make());
      return true;
    }
  }
  return false;
}

}  // namespace koravi::wavegen
