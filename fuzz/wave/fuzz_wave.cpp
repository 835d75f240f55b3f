// WAV decoder and mixer under hostile bytes: a slot loaded from anything must decode within
// the input and mix at every output rate the game uses.
#include <cstddef>
#include <cstdint>

#include "platform/mixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace koravi::platform;
  Mixer mixer;
  if (!mixer.Load(0, data, size)) return 0;
  int16_t out[256 * 2];
  for (int32_t rate : {11025, 44100}) {
    mixer.Play(0);
    mixer.Mix(out, 256, rate);
  }
  return 0;
}
