// Telling MIDI ports apart by name across a reconnection. The ALSA sequencer names a port
// "client:port C:P", where C:P are numbers the system hands out afresh when the device is
// plugged in again; JACK names carry no such numbers. Two names are the same port when they
// agree without that trailing " C:P".
#pragma once
#include <cctype>
#include <string>

namespace koravi::platform {

// `name` without a trailing " digits:digits"; the whole name when it has none.
inline std::string PortNameKey(const std::string& name) {
  const auto digitsBefore = [&name](size_t end) {
    size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1]))) --start;
    return start;
  };
  const size_t portStart = digitsBefore(name.size());
  if (portStart == name.size() || portStart == 0 || name[portStart - 1] != ':') return name;
  const size_t clientStart = digitsBefore(portStart - 1);
  if (clientStart == portStart - 1 || clientStart == 0 || name[clientStart - 1] != ' ') return name;
  return name.substr(0, clientStart - 1);
}

// True for a port of our own client (listed by the system like any other).
inline bool IsOwnPort(const std::string& name, const char* clientName) {
  return name.compare(0, std::char_traits<char>::length(clientName), clientName) == 0;
}

}  // namespace koravi::platform
