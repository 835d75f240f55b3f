// Fuzz target for a song's key sounds found in a packed folder: the input is written as the
// archive snd.dat beside a script whose wave table names members of it (snd\a.wav and
// snd\b.wav are not on disk), and the script is compiled into a real mixer, which then mixes
// the loaded waves. The archive reader, the size caps and the wave decoder all see the
// hostile bytes, through the path the song menu takes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/archive_folder.h"
#include "platform/mixer.h"
#include "script/compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!koravi::fuzzing::WriteArchive("key-sound", "snd.dat", data, size)) return 0;
  const std::string& folder = koravi::fuzzing::ArchiveFolder("key-sound");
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
