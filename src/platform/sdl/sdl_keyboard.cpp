// Keyboard on SDL2: scancodes through the DirectInput table into the shared tap latch.
#include <SDL2/SDL.h>

#include "platform/latency_trace.h"
#include "platform/sdl/sdl_keymap.h"
#include "platform/sdl/sdl_platform.h"

namespace koravi::platform {

SdlKeyboard::SdlKeyboard() { SDL_AddEventWatch(&SdlKeyboard::Watch, this); }

SdlKeyboard::~SdlKeyboard() { SDL_DelEventWatch(&SdlKeyboard::Watch, this); }

int SdlKeyboard::Watch(void* self, SDL_Event* event) {
  auto* kb = static_cast<SdlKeyboard*>(self);
  if (event->type == SDL_KEYDOWN || event->type == SDL_KEYUP) {
    if (event->type == SDL_KEYDOWN && event->key.repeat == 0)
      latency_trace::Stamp(latency_trace::Mark::kKeyDown);
    uint8_t dik = DikFromScancode(event->key.keysym.scancode);
    if (dik != 0) {
      if (event->type == SDL_KEYDOWN)
        kb->latch_.Down(dik);
      else
        kb->latch_.Up(dik);
    }
  } else if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    kb->latch_.ReleaseAll();  // keys released elsewhere never send their up events here
  }
  return 1;
}

bool SdlKeyboard::Read(uint8_t state[256]) {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
  SDL_PumpEvents();
  latch_.Read(state);
  return true;
}

}  // namespace koravi::platform
