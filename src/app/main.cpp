// The `koravi` program: one instance per program file, the SDL platform, the game. The game
// reads no command line and no environment variable of its own; it works in the folder it
// is started from.
#include <filesystem>
#include <system_error>

#include "app/game_app.h"
#include "platform/midi/system_midi.h"
#include "platform/sdl/joystick_sdl.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/single_instance.h"
#include "resources/resource_file.h"

int main() {
  using namespace koravi;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (!error) ResourceFile::SetWorkingFolder(folder.string());

  // A second start knocks on the first one (which comes to the front) and ends, writing
  // nothing. When no lock can be made at all, this start goes on as the only one.
  platform::SingleInstanceGuard guard;
  bool fellBack = false;
  const platform::SingleInstanceGuard::Result lock = platform::AcquireGameLock(
      guard, platform::ProgramPath(), ".", platform::InstanceFolder(), &fellBack);
  if (lock == platform::SingleInstanceGuard::Result::AlreadyRunning) return 0;

  // SIGINT and SIGTERM end the game through the normal shutdown (the platform's handlers).
  platform::SdlPlatform sdl;
  if (fellBack) {
    sdl.errorLog.Write(lock == platform::SingleInstanceGuard::Result::First
                           ? "single instance: the usual lock cannot be made; using " +
                                 guard.LockPath()
                           : std::string("single instance: no lock can be made; this start goes "
                                         "on as the only one"));
  }
  sdl.SetInstanceGuard(&guard);
  // MIDI ports (port -1 is the built-in synthesizer, mixed into the game's sound) and the
  // joysticks that KM Controllers are found among.
  platform::SdlJoystickSystem joysticks;
  platform::SystemMidi midi(sdl.view.sound(), sdl.errorLog);
  sdl.view.Use(joysticks);
  sdl.view.Use(midi.out);
  sdl.view.Use(midi.in);
  sdl.View().app().SetTitle(kWindowTitle);
  GameApp app(sdl.View());
  // The X server going away ends the process inside Xlib: the saves of a normal exit first.
  sdl.OnDisplayLost([&app] { app.SaveAtExit(); });
  app.Run();
  sdl.OnDisplayLost(nullptr);  // the game is gone; what follows is the platform's tear-down
  return 0;
}
