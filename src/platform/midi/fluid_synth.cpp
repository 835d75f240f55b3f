// FluidSynthesizer: FluidSynth set up without an audio driver, fed with short messages and
// system-exclusive buffers, pulled by the game's mixer.
#include "platform/midi/fluid_synth.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace koravi::platform {

namespace {
constexpr int32_t kChannels = 16;
// Loud enough that the quietest bundled song (a melody alone) sounds full; the louder songs
// set their channels' expression down to match it, and the mixer's limiter keeps chords and
// waves together below full scale.
constexpr double kGain = 1.4;
bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// FluidSynth's own log goes to stderr by default; the game keeps quiet and logs its own lines.
void SilenceFluidLog() {
  static const bool done = [] {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
      fluid_set_log_function(level, nullptr, nullptr);
    }
    return true;
  }();
  (void)done;
}
}  // namespace

std::vector<std::string> SoundFontCandidates() {
  return {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
          "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/soundfonts/default.sf2"};
}

std::string FindSoundFont() {
  for (const std::string& path : SoundFontCandidates()) {
    if (FileExists(path)) return path;
  }
  return {};
}

FluidSynthesizer::FluidSynthesizer(ErrorLog* log, int32_t rate, std::string soundFont, Load load)
    : log_(log),
      rate_(rate > 0 ? rate : 44100),
      soundFont_(soundFont.empty() ? FindSoundFont() : std::move(soundFont)) {
  SilenceFluidLog();
  settings_ = new_fluid_settings();
  if (settings_) {
    fluid_settings_setnum(settings_, "synth.sample-rate", rate_);
    fluid_settings_setnum(settings_, "synth.gain", kGain);
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    synth_ = new_fluid_synth(settings_);
  }
  if (!synth_) {
    if (log_) log_->Write("MIDI synthesizer: FluidSynth could not be started");
    return;
  }
  if (soundFont_.empty()) {
    if (log_)
      log_->Write("MIDI synthesizer: no General MIDI SoundFont found under /usr/share/sounds/sf2");
    return;
  }
  if (load == Load::kInBackground)
    loader_ = std::thread([this] { LoadSoundFont(); });
  else
    LoadSoundFont();
  if (load == Load::kNow && fontId_ < 0 && log_)
    log_->Write("MIDI synthesizer: cannot load SoundFont " + soundFont_);
}

FluidSynthesizer::~FluidSynthesizer() {
  WaitLoaded();
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

void FluidSynthesizer::LoadSoundFont() {
  fontId_ = fluid_synth_sfload(synth_, soundFont_.c_str(), 1);
}

// The thread is joined once, by whoever asks first; its failure is logged there, on the
// caller's thread, as the error log wants.
void FluidSynthesizer::WaitLoaded() const {
  std::lock_guard<std::mutex> lock(loadMutex_);
  if (!loader_.joinable()) return;
  loader_.join();
  if (fontId_ < 0 && log_) log_->Write("MIDI synthesizer: cannot load SoundFont " + soundFont_);
}

bool FluidSynthesizer::IsReady() const {
  WaitLoaded();
  return synth_ != nullptr && fontId_ >= 0;
}

void FluidSynthesizer::SetEffects(bool on) {
  WaitLoaded();
  if (!synth_) return;
  fluid_synth_reverb_on(synth_, -1, on ? 1 : 0);
  fluid_synth_chorus_on(synth_, -1, on ? 1 : 0);
}

void FluidSynthesizer::ShortMessage(uint32_t message) {
  WaitLoaded();
  if (!synth_) return;
  const int status = static_cast<int>(message & 0xFF);
  const int ch = status & 0x0F;
  const int d1 = static_cast<int>((message >> 8) & 0x7F);
  const int d2 = static_cast<int>((message >> 16) & 0x7F);
  switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth_, ch, d1); break;
    case 0x90: fluid_synth_noteon(synth_, ch, d1, d2); break;  // velocity 0 is a note-off
    case 0xA0: fluid_synth_key_pressure(synth_, ch, d1, d2); break;
    case 0xB0: fluid_synth_cc(synth_, ch, d1, d2); break;
    case 0xC0: fluid_synth_program_change(synth_, ch, d1); break;
    case 0xD0: fluid_synth_channel_pressure(synth_, ch, d1); break;
    case 0xE0: fluid_synth_pitch_bend(synth_, ch, d2 << 7 | d1); break;
    default:
      if (status == 0xFF) fluid_synth_system_reset(synth_);
      break;
  }
}

void FluidSynthesizer::SystemExclusive(const uint8_t* bytes, size_t size) {
  WaitLoaded();
  if (!synth_ || bytes == nullptr || size < 2 || bytes[0] != 0xF0) return;
  // FluidSynth takes the body without the framing F0 and F7.
  size_t end = size;
  if (bytes[end - 1] == 0xF7) --end;
  if (end <= 1) return;
  fluid_synth_sysex(synth_, reinterpret_cast<const char*>(bytes + 1), static_cast<int>(end - 1),
                    nullptr, nullptr, nullptr, 0);
}

void FluidSynthesizer::AllNotesOff() {
  WaitLoaded();
  if (!synth_) return;
  for (int ch = 0; ch < kChannels; ++ch) fluid_synth_all_notes_off(synth_, ch);
}

int32_t FluidSynthesizer::ActiveVoices() const {
  WaitLoaded();
  return synth_ ? fluid_synth_get_active_voice_count(synth_) : 0;
}

void FluidSynthesizer::SetRate(int32_t rate) {
  if (rate == rate_ || rate <= 0) return;
  rate_ = rate;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // The sound format changes only on the options screen, outside plays; FluidSynth stops the
  // sounding voices when its rate changes.
  fluid_synth_set_sample_rate(synth_, static_cast<float>(rate));
#pragma GCC diagnostic pop
}

void FluidSynthesizer::Render(int32_t* stereo, int32_t frames, int32_t rate) {
  if (!synth_ || stereo == nullptr || frames <= 0) return;
  SetRate(rate);
  while (frames > 0) {
    const int32_t n = std::min(frames, kChunkFrames);
    // Float output without dither, so that silence is exact zeros.
    if (fluid_synth_write_float(synth_, n, scratch_, 0, 2, scratch_, 1, 2) != FLUID_OK) return;
    for (int32_t i = 0; i < n * 2; ++i) {
      // No clipping here: the mixer's limiter takes the sum down as a whole. The bound only
      // keeps a runaway voice from overflowing the accumulator.
      const float v = std::isnan(scratch_[i]) ? 0.0f : std::clamp(scratch_[i], -16.0f, 16.0f);
      stereo[i] += static_cast<int32_t>(std::lround(v * 32767.0f));
    }
    stereo += n * 2;
    frames -= n;
  }
}

}  // namespace koravi::platform
