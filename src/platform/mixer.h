// The backend-independent sound device: 256 wave slots and the attached sources (the
// built-in synthesizer), mixed into 16-bit stereo at whatever rate the output asks for.
// Slots are decoded once on Load and resampled on the fly (linear interpolation), so a
// change of the primary format never touches the loaded waves.
//
// The sum passes two volumes (waves, and the attached source's music) and then a peak
// limiter, so no output sample reaches full scale however many voices sound together: the
// gain drops at once to what the loudest frame allows and recovers over about 50 ms. Below the
// ceiling, at full volumes, the output is the exact integer sum.
//
// Threads: the game thread calls the SoundDevice operations; an output thread calls Mix.
// Voice state sits behind one mutex, attached sources behind another (so a slow source
// never delays a Play). Mix allocates nothing: it works through a fixed scratch buffer.
#pragma once
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio.h"
#include "platform/wave.h"

namespace koravi::platform {

// Interleaved 16-bit stereo frames into an output buffer of `format`: mono averages the two
// channels, a format of more than two channels has left and right in its first two and
// silence in the others, and one of no channels gets nothing. 8-bit samples are unsigned
// (128 = silence), all others 16-bit native-endian signed. `out` must hold
// frames * channels bytes for 8 bits and twice that otherwise.
void ConvertFrames(const int16_t* stereo, int32_t frames, const SoundFormat& format, uint8_t* out);

class Mixer : public SoundDevice {
 public:
  Mixer();
  ~Mixer() override;

  // Accepts 8000..192000 Hz, 1 or 2 channels, 8 or 16 bits; false (format kept) otherwise.
  // When the format changes, the format listener (an output backend) runs.
  bool SetPrimaryFormat(const SoundFormat& format) override;
  SoundFormat PrimaryFormat() const override;
  bool Load(int32_t slot, const uint8_t* data, size_t size) override;
  bool IsLoaded(int32_t slot) const override;
  void Play(int32_t slot) override;
  void StopAll() override;
  void ReleaseAll() override;
  void AttachSource(AudioSource* source) override;
  void SetVolumes(int32_t wavePercent, int32_t musicPercent) override;

  // Mixes the next `frames` frames, interleaved stereo, at `rate` Hz into `out` (overwrites).
  void Mix(int16_t* out, int32_t frames, int32_t rate);
  bool IsPlaying(int32_t slot) const;
  int32_t PlayingCount() const;
  // Called on the game thread with the new format after SetPrimaryFormat changed it.
  void SetFormatListener(std::function<void(const SoundFormat&)> listener);

 private:
  static constexpr int32_t kChunkFrames = 1024;
  struct Voice {
    bool playing = false;
    uint64_t position = 0;  // source frame, 32.32 fixed point
  };
  void MixVoices(int32_t* acc, int32_t frames, int32_t rate);
  void MixVoice(const WaveData& wave, Voice* voice, int32_t* acc, int32_t frames, int32_t rate);
  void MixSource(int32_t* acc, int32_t frames, int32_t rate);
  void Limit(const int32_t* acc, int16_t* out, int32_t frames);

  mutable std::mutex voiceMutex_;
  std::array<std::unique_ptr<WaveData>, kSlotCount> slots_;
  std::array<Voice, kSlotCount> voices_;
  std::mutex sourceMutex_;
  AudioSource* source_ = nullptr;
  SoundFormat format_;
  std::function<void(const SoundFormat&)> formatListener_;
  std::array<int32_t, kChunkFrames * 2> scratch_{};
  std::array<int32_t, kChunkFrames * 2> sourceScratch_{};
  std::atomic<int32_t> waveVolume_{100}, musicVolume_{100};
  int32_t limiterGain_ = kUnityGain;  // Q16; only the output thread touches it
  static constexpr int32_t kUnityGain = 1 << 16;
};

}  // namespace koravi::platform
