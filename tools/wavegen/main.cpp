// koravi-wavegen OUT_FOLDER VOICE...: writes OUT_FOLDER/VOICE.wav for each named voice
// (kick, snare, clap, hat, chime, scratch). Exit 0 when every file was written, 1 when one
// could not be, 2 on a usage error (nothing is written then).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/wave.h"
#include "voices.h"

int main(int argc, char** argv) {
  using namespace koravi;
  if (argc < 3) {
    std::fprintf(stderr, "usage: koravi-wavegen OUT_FOLDER VOICE...\n");
    return 2;
  }
  std::vector<std::vector<int16_t>> voices(argc - 2);
  for (int i = 2; i < argc; ++i) {
    if (!wavegen::SynthesizeVoice(argv[i], &voices[i - 2])) {
      std::fprintf(stderr, "koravi-wavegen: no voice named '%s'\n", argv[i]);
      return 2;
    }
  }
  const std::string folder = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string path = folder + "/" + argv[i] + ".wav";
    if (!platform::WriteWav(path, voices[i - 2], wavegen::kVoiceRate, 1)) {
      std::fprintf(stderr, "koravi-wavegen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
