// Mixing: each chunk sums the playing slots into 32-bit accumulators, lets the attached
// source add its part into a second buffer, weighs both by their volumes and limits the sum
// into 16 bits. Mono slots feed both channels.
#include "platform/mixer.h"

#include <algorithm>
#include <cstring>

namespace koravi::platform {
namespace {

// Turns loaded waves and an attached source into limited 16-bit stereo. Game-side calls only
// change slots, voices, volumes or the source pointer; the sound itself is made when Mix runs,
// chunk by chunk, through MixVoices, MixSource and Limit in that order. MixSource scales what is
// already in the accumulator before adding music, so the voices must be in it first. Voice
// positions and the limiter gain carry over from chunk to chunk. ConvertFrames is a separate,
// stateless step from that stereo to a device format.
bool ValidSlot(int32_t slot) { return slot >= 0 && slot < SoundDevice::kSlotCount; }

// The limiter's ceiling, about -1 dBFS: well clear of full scale, so a converter or a resampler
// downstream has room too.
constexpr int32_t kCeiling = 29200;
// Per-frame recovery towards unity: 1/2048 of the distance, about 46 ms at 44.1 kHz.
constexpr int32_t kReleaseShift = 11;

// The product is taken in 64 bits, as a sum of many voices times 100 could overflow 32. Division
// rounds towards zero: -3 at 50 percent gives -1.
int32_t Scale(int32_t sample, int32_t percent) {
  return static_cast<int32_t>(static_cast<int64_t>(sample) * percent / 100);
}

// Capping the channel lets a mono wave answer for both sides: frame 5, channel 1 reads sample 5.
// The frame is not checked, so callers keep it below Frames().
int32_t SampleAt(const WaveData& w, int64_t frame, int32_t channel) {
  return w.samples[static_cast<size_t>(frame * w.channels + std::min(channel, w.channels - 1))];
}

}  // namespace

void ConvertFrames(const int16_t* stereo, int32_t frames, const SoundFormat& format, uint8_t* out) {
  if (format.channels < 1) return;
  for (int32_t i = 0; i < frames; ++i) {
    const int32_t l = stereo[2 * i], r = stereo[2 * i + 1];
    for (int32_t c = 0; c < format.channels; ++c) {
      int32_t sample = 0;  // channels past the second are silent
      if (c == 0) sample = format.channels == 1 ? (l + r) / 2 : l;
      if (c == 1) sample = r;
      // The shift maps the signed range onto unsigned bytes: -32768 gives 0, 0 gives 128, 32767
      // gives 255.
      if (format.bits == 8) {
        *out++ = static_cast<uint8_t>((sample >> 8) + 128);
      } else {
        const int16_t s = static_cast<int16_t>(sample);
        // Copied bytewise because `out` need not be aligned for 16-bit stores.
        std::memcpy(out, &s, 2);
        out += 2;
      }
    }
  }
}

Mixer::Mixer() = default;
Mixer::~Mixer() = default;

bool Mixer::SetPrimaryFormat(const SoundFormat& format) {
  bool valid = format.rate >= 8000 && format.rate <= 192000 &&
               (format.channels == 1 || format.channels == 2) &&
               (format.bits == 8 || format.bits == 16);
  if (!valid) return false;
  bool changed = format.rate != format_.rate || format.channels != format_.channels ||
                 format.bits != format_.bits;
  format_ = format;
  // Runs after the new format is stored, so a listener that asks PrimaryFormat sees it. Setting
  // the same format again succeeds without a call.
  if (changed && formatListener_) formatListener_(format_);
  return true;
}

SoundFormat Mixer::PrimaryFormat() const { return format_; }

void Mixer::SetFormatListener(std::function<void(const SoundFormat&)> listener) {
  formatListener_ = std::move(listener);
}

bool Mixer::Load(int32_t slot, const uint8_t* data, size_t size) {
  if (!ValidSlot(slot)) return false;
  auto wave = std::make_unique<WaveData>();
  // Decoding happens before the lock is taken, so a large wave does not hold up the mixing.
  bool ok = DecodeWave(data, size, wave.get());
  std::unique_ptr<WaveData> old;
  {
    std::lock_guard<std::mutex> lock(voiceMutex_);
    // The old wave leaves the slot even when decoding failed, so a failed Load empties it.
    old = std::move(slots_[slot]);
    if (ok) slots_[slot] = std::move(wave);
    // Without this reset a playing voice would carry its old position into the new wave.
    voices_[slot] = Voice{};
  }
  return ok;  // `old` is freed here, outside the lock and off the output thread
}

bool Mixer::IsLoaded(int32_t slot) const {
  if (!ValidSlot(slot)) return false;
  std::lock_guard<std::mutex> lock(voiceMutex_);
  return slots_[slot] != nullptr;
}

void Mixer::Play(int32_t slot) {
  if (!ValidSlot(slot)) return;
  std::lock_guard<std::mutex> lock(voiceMutex_);
  if (!slots_[slot]) return;
  voices_[slot].playing = true;
  // A slot has one voice, so playing it again restarts the sound instead of layering a second
  // copy.
  voices_[slot].position = 0;
}

bool Mixer::IsPlaying(int32_t slot) const {
  if (!ValidSlot(slot)) return false;
  std::lock_guard<std::mutex> lock(voiceMutex_);
  return voices_[slot].playing;
}

int32_t Mixer::PlayingCount() const {
  std::lock_guard<std::mutex> lock(voiceMutex_);
  return static_cast<int32_t>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.playing; }));
}

void Mixer::StopAll() {
  std::lock_guard<std::mutex> lock(voiceMutex_);
  for (Voice& v : voices_) v = Voice{};
}

void Mixer::ReleaseAll() {
  // Declared outside the locked block so the waves are freed after the mutex is released.
  std::array<std::unique_ptr<WaveData>, kSlotCount> old;
  {
    std::lock_guard<std::mutex> lock(voiceMutex_);
    for (int32_t i = 0; i < kSlotCount; ++i) {
      old[i] = std::move(slots_[i]);
      voices_[i] = Voice{};
    }
  }
}

void Mixer::SetVolumes(int32_t wavePercent, int32_t musicPercent) {
  waveVolume_ = std::clamp(wavePercent, 0, 100);
  musicVolume_ = std::clamp(musicPercent, 0, 100);
}

void Mixer::AttachSource(AudioSource* source) {
  // Taking the source lock waits for a Render in progress, so after this returns the old
  // source is no longer in use and may be destroyed.
  std::lock_guard<std::mutex> lock(sourceMutex_);
  source_ = source;
}

void Mixer::MixVoice(const WaveData& wave, Voice* voice, int32_t* acc, int32_t frames,
                     int32_t rate) {
  const int64_t total = wave.Frames();
  // Source frames per output frame in 32.32 fixed point: a 22050 Hz wave at 44100 Hz steps by
  // 2^31, half a frame.
  const uint64_t step = (static_cast<uint64_t>(wave.rate) << 32) / static_cast<uint64_t>(rate);
  for (int32_t i = 0; i < frames; ++i) {
    int64_t frame = static_cast<int64_t>(voice->position >> 32);
    // The voice may end mid-chunk; the rest of the accumulator keeps what other voices added. An
    // empty wave stops here at once.
    if (frame >= total) {
      voice->playing = false;
      return;
    }
    int64_t fraction = static_cast<int64_t>((voice->position >> 16) & 0xFFFF);
    // The last frame has no successor, so it is interpolated with itself.
    int64_t next = std::min(frame + 1, total - 1);
    for (int32_t c = 0; c < 2; ++c) {
      int64_t a = SampleAt(wave, frame, c), b = SampleAt(wave, next, c);
      // With a = 100, b = 200 and fraction 0x8000 this adds 150.
      acc[2 * i + c] += static_cast<int32_t>(a + ((b - a) * fraction >> 16));
    }
    voice->position += step;
  }
}

void Mixer::MixVoices(int32_t* acc, int32_t frames, int32_t rate) {
  std::lock_guard<std::mutex> lock(voiceMutex_);
  for (int32_t s = 0; s < kSlotCount; ++s)
    if (voices_[s].playing && slots_[s]) MixVoice(*slots_[s], &voices_[s], acc, frames, rate);
}

void Mixer::MixSource(int32_t* acc, int32_t frames, int32_t rate) {
  // Read once, so one chunk has one volume throughout.
  const int32_t waves = waveVolume_, volume = musicVolume_;
  if (waves != 100)
    for (int32_t i = 0; i < frames * 2; ++i) acc[i] = Scale(acc[i], waves);
  int32_t* music = sourceScratch_.data();
  std::fill_n(music, frames * 2, 0);
  {
    std::lock_guard<std::mutex> lock(sourceMutex_);
    if (!source_) return;
    source_->Render(music, frames, rate);
  }
  for (int32_t i = 0; i < frames * 2; ++i) acc[i] += Scale(music[i], volume);
}

void Mixer::Limit(const int32_t* acc, int16_t* out, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) {
    const int64_t l = acc[2 * i], r = acc[2 * i + 1];
    const int64_t peak = std::max(l < 0 ? -l : l, r < 0 ? -r : r);
    // One gain serves both channels, which keeps the stereo balance. A peak of 58400 at unity gain
    // halves it to 32768, giving exactly 29200. A silent frame never gets to the division.
    if (peak * limiterGain_ > int64_t{kCeiling} << 16)
      limiterGain_ = static_cast<int32_t>((int64_t{kCeiling} << 16) / peak);
    for (int32_t c = 0; c < 2; ++c) {
      const int64_t v = (static_cast<int64_t>(acc[2 * i + c]) * limiterGain_) >> 16;
      out[2 * i + c] = static_cast<int16_t>(std::clamp<int64_t>(v, -kCeiling, kCeiling));
    }
    // Rounding up makes the gain arrive at unity exactly: a distance of 1 still moves by 1, and 0
    // by 0. Rounded down, it would stall up to 2047 short.
    limiterGain_ += (kUnityGain - limiterGain_ + (1 << kReleaseShift) - 1) >> kReleaseShift;
  }
}

// Splits any length to fit the scratch buffers: 2500 frames become 1024, 1024 and 452. A rate of
// zero or less leaves `out` untouched.
void Mixer::Mix(int16_t* out, int32_t frames, int32_t rate) {
  if (rate <= 0) return;
  while (frames > 0) {
    int32_t n = std::min(frames, kChunkFrames);
    int32_t* acc = scratch_.data();
    std::fill_n(acc, n * 2, 0);
    MixVoices(acc, n, rate);
    MixSource(acc, n, rate);
    Limit(acc, out, n);
    out += n * 2;
    frames -= n;
  }
}

}  // namespace koravi::platform
