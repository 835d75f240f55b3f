// Audio output on SDL2: the callback pulls stereo 16-bit frames from the Mixer (the wave slots
// and the built-in synthesizer, rendered right there) and converts them to the device's
// primary format (mono averages the two channels, 8-bit is unsigned).
// The callback allocates nothing: it works through a buffer sized when the device opened.
#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/sdl/sdl_platform.h"

namespace koravi::platform {

// About 5.8 ms at every rate: a key played on the built-in synthesizer waits at most one
// buffer for the callback that renders it, and one more for the device to play it out.
int32_t SdlAudioOutput::BufferFramesFor(int32_t rate) {
  return rate >= 44100 ? 256 : rate >= 22050 ? 128 : 64;
}

SdlAudioOutput::SdlAudioOutput(Mixer& mixer, ErrorLog& log) : mixer_(mixer), log_(log) {
  mixer_.SetFormatListener([this](const SoundFormat& f) { Open(f); });
  Open(mixer_.PrimaryFormat());
}

SdlAudioOutput::~SdlAudioOutput() {
  mixer_.SetFormatListener(nullptr);
  Close();
}

bool SdlAudioOutput::Open(const SoundFormat& format) {
  Close();
  if (!SDL_WasInit(SDL_INIT_AUDIO)) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = format.rate;
  want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = BufferFramesFor(format.rate);
  want.callback = &SdlAudioOutput::Callback;
  want.userdata = this;
  format_ = format;
  buffer_.assign(static_cast<size_t>(kMixFrames) * 2, 0);
  // Only the buffer size may change (a device that cannot run this small takes its own):
  // SDL converts to whatever the hardware takes, the callback keeps producing the primary
  // format, in as many mixing chunks as the device asks for.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    log_.Write(std::string("SDL_OpenAudioDevice : ") + SDL_GetError());
    return false;
  }
  bufferFrames_ = have.samples;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioOutput::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for a callback in progress
  device_ = 0;
  bufferFrames_ = 0;
}

void SdlAudioOutput::Callback(void* self, uint8_t* stream, int len) {
  static_cast<SdlAudioOutput*>(self)->Fill(stream, len);
}

void SdlAudioOutput::Fill(uint8_t* stream, int len) {
  const int32_t bytesPerSample = format_.bits == 8 ? 1 : 2;
  int32_t frames = len / (bytesPerSample * format_.channels);
  const int32_t chunk = static_cast<int32_t>(buffer_.size() / 2);
  while (frames > 0 && chunk > 0) {
    int32_t n = std::min(frames, chunk);
    mixer_.Mix(buffer_.data(), n, format_.rate);
    ConvertFrames(buffer_.data(), n, format_, stream);
    stream += n * bytesPerSample * format_.channels;
    frames -= n;
  }
}

}  // namespace koravi::platform
