// MidiKeyboardInput: the live state written by the MIDI input callback, the port selection
// and the once-per-frame copy.
#include "input/midi_keyboard_input.h"

#include "platform/port_names.h"

namespace koravi {

namespace {
constexpr uint8_t kCentreHigh = 64;
// Bends are 14-bit values from 0 to 16383 with the centre at 8192, so each threshold lies halfway
// between the centre and one end.
constexpr int32_t kBendUpAbove = 12288;
constexpr int32_t kBendDownBelow = 4096;
constexpr uint8_t kOn = 127;
}  // namespace

MidiKeyboardInput::MidiKeyboardInput(platform::MidiInputPorts& ports) : ports_(ports) {
  for (auto& b : live_) b.store(0, std::memory_order_relaxed);
  handles_.fill(-1);
}

MidiKeyboardInput::~MidiKeyboardInput() { Close(); }

// The bend's high byte rests at 64, since 64 * 128 = 8192 is the centre; a zero there would read
// as a full bend down.
void MidiKeyboardInput::ClearLive() {
  for (auto& b : live_) b.store(0, std::memory_order_relaxed);
  live_[kBendHigh].store(kCentreHigh, std::memory_order_relaxed);
}

// Appends one entry across the parallel arrays. The callers keep handleCount_ within their 15
// places: the all-ports paths stop at 8, and SelectPort opens a single port after Close.
void MidiKeyboardInput::OpenPort(int32_t port) {
  const int32_t handle = ports_.Open(port, &MidiKeyboardInput::Callback, this);
  portNames_[handleCount_] = ports_.Name(port);
  lost_[handleCount_] = false;
  portIndexes_[handleCount_] = port;
  handles_[handleCount_++] = handle;  // -1 stays as an empty handle that delivers nothing
}

void MidiKeyboardInput::ForgetPorts() {
  for (std::string& name : portNames_) name.clear();
  lost_.fill(false);
}

// Lost ports count as tracked, so one that is listed again but could not be reopened is not also
// added as a new port.
bool MidiKeyboardInput::Tracks(const std::string& key) const {
  for (int32_t i = 0; i < handleCount_; ++i) {
    if (!portNames_[i].empty() && platform::PortNameKey(portNames_[i]) == key) return true;
  }
  return false;
}

void MidiKeyboardInput::Recheck(std::vector<DeviceChange>* changes) {
  if (!opened_) return;
  // The list is read once up front, so the indexes below all refer to the same snapshot. Known
  // entries are settled first, then the selected index, and new ports come last, when returning
  // ones have already been matched to their old entries.
  std::vector<std::string> keys;
  std::vector<std::string> names;
  const int32_t count = ports_.Count();
  for (int32_t port = 0; port < count; ++port) {
    names.push_back(ports_.Name(port));
    keys.push_back(platform::PortNameKey(names.back()));
  }
  const auto find = [&keys](const std::string& name) {
    const std::string key = platform::PortNameKey(name);
    for (size_t port = 0; port < keys.size(); ++port) {
      if (keys[port] == key) return static_cast<int32_t>(port);
    }
    return -1;
  };
  for (int32_t i = 0; i < handleCount_; ++i) {
    if (portNames_[i].empty()) continue;
    const int32_t now = find(portNames_[i]);
    if (!lost_[i] && now < 0) {
      if (handles_[i] >= 0) ports_.Close(handles_[i]);
      handles_[i] = -1;
      lost_[i] = true;
      // live_ is shared by all ports and does not record which one holds a note, so losing one
      // port releases the notes of the others as well.
      ClearLive();
      changes->push_back({DeviceChangeKind::kLost, portIndexes_[i], portNames_[i]});
    } else if (lost_[i] && now >= 0) {
      const int32_t handle = ports_.Open(now, &MidiKeyboardInput::Callback, this);
      if (handle < 0) continue;  // tried again at the next rescan
      handles_[i] = handle;
      lost_[i] = false;
      portNames_[i] = names[static_cast<size_t>(now)];
      changes->push_back({DeviceChangeKind::kBack, now, portNames_[i]});
    }
    if (now >= 0) portIndexes_[i] = now;
  }
  // A single selected port is entry 0. If another device's removal moves it from index 2 to 1, the
  // selection follows, so SelectPort(1) then leaves it open instead of reopening it.
  if (selected_ >= 0 && handleCount_ > 0 && !portNames_[0].empty()) selected_ = portIndexes_[0];
  if (selected_ != kAllPorts) return;
  for (int32_t port = 0; port < count && handleCount_ < kMaxAllPorts; ++port) {
    const std::string& name = names[static_cast<size_t>(port)];
    if (Tracks(keys[static_cast<size_t>(port)]) ||
        platform::IsOwnPort(name, platform::kMidiClientName))
      continue;
    OpenPort(port);
    changes->push_back({DeviceChangeKind::kNew, port, name});
  }
}

void MidiKeyboardInput::OpenAll() {
  Close();
  selected_ = kAllPorts;
  // Cleared after the old ports are closed and before the new ones open, so nothing a new port
  // delivers is wiped.
  ClearLive();
  opened_ = everOpened_ = true;
  portCount_ = ports_.Count();
  const int32_t n = portCount_ < kMaxAllPorts ? portCount_ : kMaxAllPorts;
  for (int32_t port = 0; port < n; ++port) OpenPort(port);
}

void MidiKeyboardInput::SelectPort(int32_t index) {
  // The selection starts at -1, which is also kAllPorts, so without everOpened_ the first request
  // for all ports would return here with nothing opened.
  if (index == selected_ && everOpened_) return;
  if (index == kAllPorts) {
    OpenAll();
    return;
  }
  Close();
  selected_ = index;
  ClearLive();
  opened_ = everOpened_ = true;
  portCount_ = ports_.Count();
  if (index >= 0 && index <= kMaxPortIndex && index < portCount_) OpenPort(index);
}

void MidiKeyboardInput::Close() {
  for (int32_t i = 0; i < handleCount_; ++i) {
    if (handles_[i] >= 0) ports_.Close(handles_[i]);
    handles_[i] = -1;
  }
  handleCount_ = 0;
  ForgetPorts();
  opened_ = false;
}

int32_t MidiKeyboardInput::OpenHandleCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < handleCount_; ++i) n += handles_[i] >= 0 ? 1 : 0;
  return n;
}

int32_t MidiKeyboardInput::SystemPortCount() const { return ports_.Count(); }

std::string MidiKeyboardInput::PortName(int32_t port) const {
  constexpr size_t kNameMax = 31;
  std::string name = ports_.Name(port);
  if (name.size() > kNameMax) name.resize(kNameMax);
  return name;
}

void MidiKeyboardInput::Callback(void* user, uint32_t message) {
  static_cast<MidiKeyboardInput*>(user)->HandleMessage(message);
}

// The channel in the low four bits is masked off, so all channels share the same 128 notes. For
// example, 0x643C90 gives status 0x90, note 60 and velocity 100, which stores 100 in live_[60].
// The 7-bit masks keep note codes within 0..127, clear of the bend and controller codes.
void MidiKeyboardInput::HandleMessage(uint32_t message) {
  const uint32_t status = message & 0xF0;
  const uint8_t data1 = static_cast<uint8_t>((message >> 8) & 0x7F);
  const uint8_t data2 = static_cast<uint8_t>((message >> 16) & 0x7F);
  auto set = [this](int32_t code, uint8_t value) {
    live_[code].store(value, std::memory_order_relaxed);
  };
  switch (status) {
    case 0x80: set(data1, 0); break;
    case 0x90: set(data1, data2); break;  // velocity 0 releases
    case 0xB0:
      if (data1 == 67)
        set(kController67, data2);
      else if (data1 == 66)
        set(kController66, data2);
      else if (data1 == 64)
        set(kController64, data2);
      break;
    case 0xE0: {
      set(kBendHigh, data2);
      set(kBendLow, data1);
      const int32_t value = data2 * 128 + data1;
      set(kBendUp, value > kBendUpAbove ? kOn : 0);
      set(kBendDown, value < kBendDownBelow ? kOn : 0);
      break;
    }
    default: break;
  }
}

int32_t MidiKeyboardInput::ReadState(uint8_t* current) {
  for (int32_t code = 0; code < kCodeCount; ++code)
    current[code] = live_[code].load(std::memory_order_relaxed);
  return everOpened_ ? 0 : 1;
}

}  // namespace koravi
