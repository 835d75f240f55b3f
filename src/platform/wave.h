// RIFF WAV files: the decoder behind the sound slots and a writer for rendered audio.
// Decoding never reads outside the given bytes; a fault leaves `out` empty and returns false.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace koravi::platform {

struct WaveData {
  int32_t rate = 0;
  int32_t channels = 0;          // 1 or 2
  std::vector<int16_t> samples;  // interleaved, 16-bit whatever the file held
  int64_t Frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// PCM (format 1, or WAVE_FORMAT_EXTENSIBLE with a PCM sub-format), 8 or 16 bits, 1 or 2
// channels, any rate from 1 Hz to 384 kHz. A data chunk that claims more bytes than the file
// holds is cut to the whole frames present. A wave without frames is refused.
bool DecodeWave(const uint8_t* data, size_t size, WaveData* out);

// 16-bit PCM WAV bytes of interleaved `samples`.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int32_t rate, int32_t channels);
// Those bytes written as WriteFileBytes does; false with `*error` (when given) saying why.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int32_t rate,
              int32_t channels, std::string* error = nullptr);

}  // namespace koravi::platform
