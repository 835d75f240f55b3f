// The built-in synthesizer behind the "MIDI Mapper" (output port −1): FluidSynth with a
// General MIDI SoundFont, rendered into the game's own sound output as an AudioSource beside
// the wave slots. It has no audio driver of its own.
//
// Threads: messages come from the game thread, Render from the sound output's thread;
// FluidSynth's API is thread-safe (its default), so no extra lock is taken here. Render
// allocates nothing.
//
// Memory: samples are loaded on demand (FluidSynth's dynamic sample loading): the SoundFont's
// headers at start, a preset's samples when a channel selects it, dropped when no channel uses
// it any more. A large General MIDI set costs little until a song plays its instruments.
//
// Loading in the background: the SoundFont may be read on a thread of its own, so that start-up
// does not wait for it. Every message and every question about readiness waits for that load
// to end first, so nothing sent to the synthesizer is lost; Render plays silence until then.
//
// Failure: a missing or unreadable SoundFont is logged to the error log; the synthesizer is
// then not ready, accepts messages and renders silence. (A background load that fails is
// logged when it is first waited for.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/error_log.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace koravi::platform {

// The SoundFonts looked for, best first (Debian's General MIDI sets).
std::vector<std::string> SoundFontCandidates();
// The first candidate that exists; "" when none does.
std::string FindSoundFont();

class FluidSynthesizer final : public AudioSource {
 public:
  enum class Load { kNow, kInBackground };
  // `soundFont` empty: FindSoundFont(). `log` may be null.
  explicit FluidSynthesizer(ErrorLog* log, int32_t rate = 44100, std::string soundFont = {},
                            Load load = Load::kNow);
  ~FluidSynthesizer() override;
  FluidSynthesizer(const FluidSynthesizer&) = delete;
  FluidSynthesizer& operator=(const FluidSynthesizer&) = delete;

  bool IsReady() const;  // waits for a background load
  // Reverb and chorus (on by default). Off, a note that is cut off leaves no tail.
  void SetEffects(bool on);
  const std::string& SoundFontPath() const { return soundFont_; }

  // A short message packed as status | data1 << 8 | data2 << 16.
  void ShortMessage(uint32_t message);
  // A whole system-exclusive buffer F0 ... F7 (GS, GM, GM2 and XG resets among others).
  void SystemExclusive(const uint8_t* bytes, size_t size);
  // Every note on every channel released (what closing a port does to a real device).
  void AllNotesOff();
  int32_t ActiveVoices() const;

  // Adds the synthesizer's sound into `stereo`, saturating to the 16-bit range. A `rate`
  // other than the current one switches the synthesizer to it (sounding voices stop).
  void Render(int32_t* stereo, int32_t frames, int32_t rate) override;

 private:
  static constexpr int32_t kChunkFrames = 512;
  void SetRate(int32_t rate);
  void LoadSoundFont();  // on the loading thread or the constructor's
  void WaitLoaded() const;

  ErrorLog* log_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  int fontId_ = -1;
  int32_t rate_;
  std::string soundFont_;
  float scratch_[kChunkFrames * 2] = {};
  mutable std::mutex loadMutex_;
  mutable std::thread loader_;
};

}  // namespace koravi::platform
