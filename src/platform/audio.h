// The sound device (the game's CDirectSound with its 256 CSound slots). Waves are decoded
// from memory and resampled to the primary format; other sources (the built-in MIDI
// synthesizer) are mixed in beside the slots. All calls come from the game thread; a real
// backend mixes on its audio thread and must make these calls safe against that.
#pragma once
#include <cstddef>
#include <cstdint>

namespace koravi::platform {

struct SoundFormat {
  int32_t rate = 22050;  // 11025, 22050 or 44100
  int32_t channels = 2;  // 1 or 2
  int32_t bits = 16;     // 8 or 16
};

// Something that produces sound continuously, such as a synthesizer. Render ADDS its sound
// into `out` (interleaved stereo at 16-bit scale, `frames` frames at `rate`); the sum may pass
// full scale, since the mixer limits it as a whole.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual void Render(int32_t* stereo, int32_t frames, int32_t rate) = 0;
};

class SoundDevice {
 public:
  static constexpr int kSlotCount = 256;
  virtual ~SoundDevice() = default;
  virtual bool SetPrimaryFormat(const SoundFormat& format) = 0;
  virtual SoundFormat PrimaryFormat() const = 0;
  // WAV (RIFF PCM 8/16-bit, mono/stereo, any rate) from memory into a slot, replacing it.
  virtual bool Load(int32_t slot, const uint8_t* data, size_t size) = 0;
  virtual bool IsLoaded(int32_t slot) const = 0;
  virtual void Play(int32_t slot) = 0;  // from the start; restarts a slot that is playing
  virtual void StopAll() = 0;
  virtual void ReleaseAll() = 0;                       // stops and empties every slot
  virtual void AttachSource(AudioSource* source) = 0;  // null detaches
  // Master volumes in per cent (clamped to 0..100): the wave slots, and the attached source
  // (the music). Both start at 100.
  virtual void SetVolumes(int32_t wavePercent, int32_t musicPercent) = 0;
};

}  // namespace koravi::platform
