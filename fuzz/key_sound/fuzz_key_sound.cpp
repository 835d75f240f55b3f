// Fuzz target for a song's key sounds found in a packed folder: the input is written as the
// archive snd.dat beside a script whose wave table names members of it (snd\a.wav and
// snd\b.wav are not on disk), and the script is compiled into a real mixer, which then mixes
// the loaded waves. The archive reader, the size caps and the wave decoder all see the
// hostile bytes, through the path the song menu takes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/mixer.h"
#include "resources/resource_file.h"
#include "script/compiler.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const std::filesystem::path p = std::filesystem::temp_directory_path() /
                                    ("koravi-fuzz-key-sound-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    koravi::ResourceFile::SetWorkingFolder(p.string());
    return p.string() + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = Folder();
  FILE* f = std::fopen((folder + "snd.dat").c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  koravi::platform::Mixer mixer;
  koravi::SongHeader header;
  koravi::ResetSongHeader(&header);
  koravi::ScriptErrors errors;
  koravi::CompileContext ctx{header, errors, 2, &mixer};
  koravi::CompiledSong song;
  koravi::CompileScriptText("#wave\n0:snd\\a.wav\n1:snd\\b.wav\n2:snd\\a.wav\n#\n#start\n#", folder,
                            &song, ctx);
  int16_t out[128 * 2];
  for (int32_t slot = 0; slot < 3; ++slot) mixer.Play(slot);
  mixer.Mix(out, 128, 22050);
  return 0;
}
