// Builds the SDL services in a fixed order and tears them down in reverse. SDL subsystems
// are started and stopped one by one (never SDL_Quit), so other backends that use SDL, such
// as joysticks, keep theirs.
#include <SDL2/SDL.h>

#include "platform/sdl/sdl_platform.h"

namespace koravi::platform {

namespace {

bool StartVideo(ErrorLog& log) {
  const bool ready = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  if (!ready) log.Write(std::string("SDL_Init video : ") + SDL_GetError());
  SdlApplication::InstallSignalHandlers();  // after SDL, which installs its own when it starts
  return ready;
}

bool StartAudio(ErrorLog& log) {
  const bool ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!ready) log.Write(std::string("SDL_Init audio : ") + SDL_GetError());
  return ready;
}

}  // namespace

SdlPlatform::SdlPlatform(std::string errorLogPath)
    : errorLog(std::move(errorLogPath)),
      videoReady(StartVideo(errorLog)),
      display(std::make_unique<SdlDisplay>(errorLog)),
      app(std::make_unique<SdlApplication>(display.get())),
      keyboard(std::make_unique<SdlKeyboard>()),
      text(std::make_unique<SdlTextRenderer>(errorLog)),
      audioReady(StartAudio(errorLog)),
      audio(std::make_unique<SdlAudioOutput>(sound, errorLog)),
      view(*app, *display, *text, sound, *keyboard, clock, errorLog) {}

SdlPlatform::~SdlPlatform() {
  audio.reset();
  sound.AttachSource(nullptr);
  if (audioReady) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  text.reset();
  keyboard.reset();
  app.reset();
  display.reset();
  if (videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

}  // namespace koravi::platform
