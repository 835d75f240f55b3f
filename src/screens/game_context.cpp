#include "screens/game_context.h"

#include "midi/midi_event_queue.h"
#include "midi/midi_out.h"

namespace koravi {

GameServices::GameServices(platform::Platform& p) : platform(p) {}

// Out of line: the device types are complete only here.
GameServices::~GameServices() = default;

}  // namespace koravi
