// WAV decoding walks the RIFF chunk list with every size checked against the bytes left;
// chunks other than "fmt " and "data" are skipped, in any order.
#include "platform/wave.h"

#include <algorithm>

#include "platform/byte_order.h"
#include "platform/image_io.h"

namespace koravi::platform {
namespace {

// Turns WAV bytes into interleaved 16-bit samples and back. Decoding first walks the chunks,
// noting the format and where the sample bytes lie, and converts only after the walk, so the
// format may follow the data. Encoding writes a fixed 44-byte header and appends the samples.
constexpr uint32_t kFormatPcm = 1, kFormatExtensible = 0xFFFE;
constexpr int32_t kMaxRate = 384000;

uint32_t U16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}
bool Tag(const uint8_t* p, const char* tag) { return std::equal(p, p + 4, tag); }

struct Format {
  uint32_t tag = 0, channels = 0, rate = 0, bits = 0;
  bool found = false;
};

bool ReadFormat(const uint8_t* body, uint32_t size, Format* f) {
  if (size < 16) return false;
  f->tag = U16(body);
  f->channels = U16(body + 2);
  f->rate = U32(body + 4);
  f->bits = U16(body + 14);
  // Extensible: the sub-format GUID starts with the plain format tag.
  if (f->tag == kFormatExtensible) {
    if (size < 40) return false;
    f->tag = U16(body + 24);
  }
  f->found = true;
  return f->tag == kFormatPcm && (f->channels == 1 || f->channels == 2) && f->rate >= 1 &&
         f->rate <= kMaxRate && (f->bits == 8 || f->bits == 16);
}

void PutTag(std::vector<uint8_t>* v, const char* tag) { v->insert(v->end(), tag, tag + 4); }

}  // namespace

bool DecodeWave(const uint8_t* data, size_t size, WaveData* out) {
  *out = WaveData{};
  if (!data || size < 12 || !Tag(data, "RIFF") || !Tag(data + 8, "WAVE")) return false;
  Format format;
  const uint8_t* samples = nullptr;
  size_t sampleBytes = 0;
  size_t pos = 12;
  // pos never passes size, since a step beyond the end leaves the loop.
  while (size - pos >= 8) {
    const uint8_t* chunk = data + pos;
    uint64_t chunkSize = U32(chunk + 4);
    size_t left = size - pos - 8;
    if (Tag(chunk, "fmt ")) {
      if (chunkSize > left || !ReadFormat(chunk + 8, static_cast<uint32_t>(chunkSize), &format))
        return false;
    } else if (Tag(chunk, "data") && !samples) {
      samples = chunk + 8;
      // A chunk claiming 1000 bytes with 10 left gives 10 here; in 16-bit stereo that makes 2
      // frames of 4 bytes, and the last 2 bytes are dropped.
      sampleBytes = static_cast<size_t>(std::min<uint64_t>(chunkSize, left));
    }
    // Summed in 64 bits, as a size near 0xFFFFFFFF would wrap in 32. A size of 5 advances 14:
    // header, body and one pad byte.
    uint64_t advance = 8 + chunkSize + (chunkSize & 1);  // chunks are word aligned
    if (advance > size - pos) break;
    pos += static_cast<size_t>(advance);
  }
  if (!format.found || !samples) return false;
  // ReadFormat accepts only 1 or 2 channels of 8 or 16 bits, so this is 1, 2 or 4, never zero.
  size_t frameBytes = format.channels * format.bits / 8;
  size_t frames = sampleBytes / frameBytes;
  if (frames == 0) return false;
  out->rate = static_cast<int32_t>(format.rate);
  out->channels = static_cast<int32_t>(format.channels);
  out->samples.resize(frames * format.channels);
  for (size_t i = 0; i < out->samples.size(); ++i) {
    // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    out->samples[i] = format.bits == 8
                          ? static_cast<int16_t>((static_cast<int32_t>(samples[i]) - 128) * 256)
                          : static_cast<int16_t>(U16(samples + 2 * i));
  }
  return true;
}

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int32_t rate,
                               int32_t channels) {
  std::vector<uint8_t> v;
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  v.reserve(44 + dataBytes);
  PutTag(&v, "RIFF");
  // 36 counts the header bytes after this field: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data header. Four samples give 44 here and 52 bytes in all.
  PutLe32(&v, 36 + dataBytes);
  PutTag(&v, "WAVE");
  PutTag(&v, "fmt ");
  PutLe32(&v, 16);
  PutLe16(&v, kFormatPcm);
  PutLe16(&v, channels);
  PutLe32(&v, rate);
  PutLe32(&v, rate * channels * 2);
  PutLe16(&v, channels * 2);
  PutLe16(&v, 16);
  PutTag(&v, "data");
  PutLe32(&v, dataBytes);
  for (int16_t s : samples) PutLe16(&v, static_cast<uint16_t>(s));
  return v;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int32_t rate,
              int32_t channels, std::string* error) {
  return WriteFileBytes(path, EncodeWav(samples, rate, channels), error);
}

}  // namespace koravi::platform
