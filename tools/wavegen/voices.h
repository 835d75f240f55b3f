// The percussion and bell voices that bundled songs trigger as waves, synthesised from
// oscillators and seeded noise so the build makes the same bytes every time. Every voice is
// mono 16-bit at kVoiceRate, starts and ends at silence and peaks at 40 % of full scale,
// so a few voices at once still mix over the synthesizer without clipping.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace koravi::wavegen {

constexpr int32_t kVoiceRate = 44100;

// The voice names, in the order SynthesizeVoice knows them.
const std::vector<std::string>& VoiceNames();

// Fills `out` with the named voice; false (out empty) for a name that is not a voice.
bool SynthesizeVoice(const std::string& name, std::vector<int16_t>* out);

}  // namespace koravi::wavegen
