// VirtualJoystickSystem.
#include "platform/headless/headless_joystick.h"

namespace koravi::platform {

// Keeps the plugged joysticks in one list whose index is the id, so an id holds only until an
// earlier stick is removed. Setters change a stick's stored state and Read hands out a copy;
// unknown ids are ignored or get a failure value. Add also draws a connection number that is not
// reused, which tells a replugged stick from the one that had its id before.
int32_t VirtualJoystickSystem::Add(int32_t buttons, JoystickCaps caps, std::string name) {
  Stick s;
  s.name = std::move(name);
  s.connection = connections_++;
  s.caps = caps;
  s.caps.buttons = buttons;
  // Axes start centred: a range of 0 to 65535 gives 32767.
  s.pos.x = (caps.xMin + caps.xMax) / 2;
  s.pos.y = (caps.yMin + caps.yMax) / 2;
  sticks_.push_back(s);
  return Count() - 1;
}

void VirtualJoystickSystem::Remove(int32_t id) {
  if (Find(id)) sticks_.erase(sticks_.begin() + id);
}

std::string VirtualJoystickSystem::Name(int32_t id) {
  const Stick* s = Find(id);
  return s ? s->name : std::string();
}

int64_t VirtualJoystickSystem::Connection(int32_t id) {
  const Stick* s = Find(id);
  return s ? s->connection : -1;
}

// The pointer goes into the vector, so it must not be kept across Add or Remove.
VirtualJoystickSystem::Stick* VirtualJoystickSystem::Find(int32_t id) {
  return id >= 0 && id < Count() ? &sticks_[static_cast<size_t>(id)] : nullptr;
}

void VirtualJoystickSystem::SetAxes(int32_t id, uint32_t x, uint32_t y) {
  if (Stick* s = Find(id)) {
    s->pos.x = x;
    s->pos.y = y;
  }
}

void VirtualJoystickSystem::SetButton(int32_t id, int32_t button, bool down) {
  Stick* s = Find(id);
  // The mask has 64 bits, and a shift by 64 or more is undefined. Button 3 maps to the value 8;
  // the stick's own button count is not consulted.
  if (!s || button < 0 || button >= 64) return;
  const uint64_t bit = uint64_t{1} << button;
  s->pos.buttons = down ? (s->pos.buttons | bit) : (s->pos.buttons & ~bit);
}

void VirtualJoystickSystem::ReleaseAllButtons(int32_t id) {
  if (Stick* s = Find(id)) s->pos.buttons = 0;
}

void VirtualJoystickSystem::SetFailingRead(int32_t id, bool failing) {
  if (Stick* s = Find(id)) s->failRead = failing;
}

void VirtualJoystickSystem::SetFailingCaps(int32_t id, bool failing) {
  if (Stick* s = Find(id)) s->failCaps = failing;
}

bool VirtualJoystickSystem::Caps(int32_t id, JoystickCaps* caps) {
  Stick* s = Find(id);
  if (!s || s->failCaps) return false;
  *caps = s->caps;
  return true;
}

bool VirtualJoystickSystem::Read(int32_t id, JoystickPosition* pos) {
  Stick* s = Find(id);
  // A failed read leaves `*pos` untouched and is not counted.
  if (!s || s->failRead) return false;
  ++s->reads;
  *pos = s->pos;
  return true;
}

int32_t VirtualJoystickSystem::ReadCount(int32_t id) const {
  return id >= 0 && id < static_cast<int32_t>(sticks_.size())
             ? sticks_[static_cast<size_t>(id)].reads
             : 0;
}

}  // namespace koravi::platform
