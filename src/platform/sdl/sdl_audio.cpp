// Audio output on SDL2: the callback pulls stereo 16-bit frames from the Mixer and converts
// them to the device's primary format (mono averages the two channels, 8-bit is unsigned).
// The callback allocates nothing: it works through a buffer sized when the device opened.
#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/sdl/sdl_platform.h"

namespace koravi::platform {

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
  want.samples = format.rate >= 44100 ? 1024 : format.rate >= 22050 ? 512 : 256;  // ~23 ms
  want.callback = &SdlAudioOutput::Callback;
  want.userdata = this;
  format_ = format;
  buffer_.assign(static_cast<size_t>(want.samples) * 2, 0);
  // No allowed changes: SDL converts to whatever the hardware takes, the callback keeps
  // producing the primary format.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    log_.Write(std::string("SDL_OpenAudioDevice : ") + SDL_GetError());
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioOutput::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for a callback in progress
  device_ = 0;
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
