// Builds the SDL services in a fixed order and tears them down in reverse. SDL subsystems
// are started and stopped one by one (never SDL_Quit), so other backends that use SDL, such
// as joysticks, keep theirs.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include "platform/sdl/sdl_platform.h"

namespace koravi::platform {

namespace {

// What runs when the X connection breaks; set once, by the one SdlPlatform that asked.
std::function<void()> gLastWords;
ErrorLog* gLostLog = nullptr;

// Xlib's I/O error handler: called on the thread whose X call found the connection gone
// (the game's main thread, between frames, inside the message pump or a present). Xlib
// would end the process when it returns, so it never returns.
int OnXConnectionLost(void*) {
  static bool once = false;
  if (!once) {
    once = true;
    if (gLostLog) gLostLog->Write("display: the X server went away; the game ends");
    if (gLastWords) gLastWords();
  }
  ::_exit(0);
}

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

void SdlPlatform::OnDisplayLost(std::function<void()> lastWords) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  // SDL loads libX11 itself; the handler goes into that same library.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  using IoErrorHandler = int (*)(void*);
  using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
  auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler"));
  if (set != nullptr) {
    gLastWords = std::move(lastWords);
    gLostLog = &errorLog;
    set(&OnXConnectionLost);
  }
  dlclose(x11);  // SDL's own reference keeps the library loaded
}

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
