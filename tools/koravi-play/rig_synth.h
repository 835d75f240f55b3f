// The synthesizer behind MIDI port -1 in a headless play: a MIDI output port whose notes are
// rendered into the offline audio. The built-in FluidSynth synthesizer is preferred; when it
// is not available (no SoundFont, no platform synth), a small tone synthesizer stands in so
// that the rendered audio still carries every note at its time.
#pragma once
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/midi_out.h"

namespace koravi::playrig {

class RigSynth {
 public:
  virtual ~RigSynth() = default;
  virtual platform::MidiOutputPorts* Port() = 0;
  virtual platform::AudioSource* Source() = 0;
};

// Never null: falls back to the tone synthesizer. `soundFont` empty: the one the game finds.
std::unique_ptr<RigSynth> CreateRigSynth(const std::string& soundFont = {});
// The tone synthesizer alone (tests compare against it).
std::unique_ptr<RigSynth> CreateToneSynth();

}  // namespace koravi::playrig
