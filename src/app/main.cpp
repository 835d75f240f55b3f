// The `koravi` program: the command line and the choice of folders (app/launch.h), one
// instance per working folder, the SDL platform, the game. Apart from its three options the
// game reads no command line and no environment variable of its own.
#include <cstdio>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/launch.h"
#include "platform/midi/system_midi.h"
#include "platform/sdl/joystick_sdl.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/single_instance.h"

namespace {

// --help, --version and a wrong command line end here; -1 means "start the game".
int AnswerRequest(const koravi::LaunchRequest& request) {
  using Action = koravi::LaunchRequest::Action;
  switch (request.action) {
    case Action::kHelp: std::fputs(koravi::LaunchHelpText().c_str(), stdout); return 0;
    case Action::kVersion: std::printf("%s\n", koravi::LaunchVersionText().c_str()); return 0;
    case Action::kBadUsage:
      std::fprintf(stderr, "koravi: %s\nTry 'koravi --help' for more information.\n",
                   request.error.c_str());
      return 2;
    case Action::kRun: break;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace koravi;
  const LaunchRequest request = ParseLaunchArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (const int answered = AnswerRequest(request); answered >= 0) return answered;
  const FolderChoice folders = ChooseFolders(request.folder, GatherLaunchFacts());
  if (!folders.error.empty()) {
    std::fprintf(stderr, "koravi: %s\n", folders.error.c_str());
    return 1;
  }

  // A second start knocks on the first one (which comes to the front) and ends, writing
  // nothing: not even the player's folder is made before this. When no lock can be made at
  // all, this start goes on as the only one.
  platform::SingleInstanceGuard guard;
  bool fellBack = false;
  const platform::SingleInstanceGuard::Result lock = platform::AcquireGameLock(
      guard, folders.workingFolder, platform::InstanceFolder(), &fellBack);
  if (lock == platform::SingleInstanceGuard::Result::AlreadyRunning) return 0;
  std::string problem;
  if (!EnterFolders(folders, &problem)) {
    std::fprintf(stderr, "koravi: %s\n", problem.c_str());
    return 1;
  }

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
  midi.in.SetWake(&platform::SdlApplication::Wake);
  sdl.View().app().SetTitle(kWindowTitle);
  GameApp app(sdl.View());
  // The X server going away ends the process inside Xlib: the saves of a normal exit first.
  sdl.OnDisplayLost([&app] { app.SaveAtExit(); });
  const int32_t status = app.Run();
  sdl.OnDisplayLost(nullptr);  // the game is gone; what follows is the platform's tear-down
  if (app.RanOutOfMemory()) {
    std::fprintf(stderr,
                 "KORAVI STAGE ran out of memory and ended; the settings and records were "
                 "saved (see ErrorLog.txt)\n");
  }
  return status;
}
