// SdlJoystickSystem: SDL joysticks as JoystickSystem.
#include "platform/sdl/joystick_sdl.h"

namespace koravi::platform {

namespace {
// Bits in the button mask; Read stops here because shifting a 64-bit value by 64 or more is
// undefined.
constexpr int32_t kMaxButtons = 64;
constexpr int32_t kAxisOffset = 32768;

uint32_t AxisPosition(SDL_Joystick* j, int axis) {
  if (SDL_JoystickNumAxes(j) <= axis) return kAxisOffset - 1;  // no such axis: centred
  // The sum is done in int: -32768 gives 0, 0 gives 32768 and 32767 gives 65535.
  return static_cast<uint32_t>(SDL_JoystickGetAxis(j, axis) + kAxisOffset);
}
}  // namespace

SdlJoystickSystem::SdlJoystickSystem() { initialised_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0; }

SdlJoystickSystem::~SdlJoystickSystem() {
  // Handles are closed before the subsystem quits; slots of ids that were never opened hold null.
  for (Opened& o : opened_) {
    if (o.joystick) SDL_JoystickClose(o.joystick);
  }
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

int32_t SdlJoystickSystem::Count() {
  if (!initialised_) return 0;
  SDL_JoystickUpdate();
  const int n = SDL_NumJoysticks();
  return n > 0 ? n : 0;
}

SDL_Joystick* SdlJoystickSystem::Get(int32_t id) {
  if (!initialised_ || id < 0 || id >= SDL_NumJoysticks()) return nullptr;
  // Grow before taking the reference below, since resizing can move the elements.
  if (static_cast<size_t>(id) >= opened_.size()) opened_.resize(static_cast<size_t>(id) + 1);
  Opened& o = opened_[static_cast<size_t>(id)];
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(id);
  // Indexes shift as devices come and go, while an instance id stays with one connection, so a
  // mismatch means this handle belongs to another device.
  if (o.joystick && (o.instance != instance || !SDL_JoystickGetAttached(o.joystick))) {
    SDL_JoystickClose(o.joystick);
    o = Opened{};
  }
  if (!o.joystick) {
    o.joystick = SDL_JoystickOpen(id);
    // A failed open leaves the slot null, so the next call tries again.
    o.instance = o.joystick ? SDL_JoystickInstanceID(o.joystick) : -1;
  }
  return o.joystick;
}

bool SdlJoystickSystem::Caps(int32_t id, JoystickCaps* caps) {
  SDL_Joystick* j = Get(id);
  if (!j) return false;
  *caps = JoystickCaps{};
  caps->xMin = caps->yMin = 0;
  caps->xMax = caps->yMax = 65535;
  caps->buttons = SDL_JoystickNumButtons(j);
  // SDL reports a failed count as negative; *caps has been overwritten by then.
  return caps->buttons >= 0;
}

bool SdlJoystickSystem::Read(int32_t id, JoystickPosition* pos) {
  SDL_Joystick* j = Get(id);
  if (!j) return false;
  SDL_JoystickUpdate();
  // Checked after the update, which is what notices an unplugged device.
  if (!SDL_JoystickGetAttached(j)) return false;
  pos->x = AxisPosition(j, 0);
  pos->y = AxisPosition(j, 1);
  pos->buttons = 0;
  const int n = SDL_JoystickNumButtons(j);
  for (int b = 0; b < n && b < kMaxButtons; ++b) {
    if (SDL_JoystickGetButton(j, b)) pos->buttons |= uint64_t{1} << b;
  }
  return true;
}

std::string SdlJoystickSystem::Name(int32_t id) {
  if (!initialised_ || id < 0 || id >= SDL_NumJoysticks()) return {};
  const char* name = SDL_JoystickNameForIndex(id);
  // Building a std::string from null is undefined.
  return name ? name : "";
}

int64_t SdlJoystickSystem::Connection(int32_t id) {
  if (!initialised_ || id < 0 || id >= SDL_NumJoysticks()) return -1;
  return SDL_JoystickGetDeviceInstanceID(id);
}

}  // namespace koravi::platform
