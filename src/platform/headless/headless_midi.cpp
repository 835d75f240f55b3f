// Scripted MIDI input ports and the recording MIDI output.
#include "platform/headless/headless_midi.h"

#include <cstddef>
#include <cstdio>

namespace koravi::platform {

// Plays both ends of a MIDI connection: input ports that deliver scripted messages to the
// callbacks opened on them, and an output that writes what is sent into a timestamped text log and
// passes it to an inner output if there is one. Input handles are indexes into a list that only
// grows, while port numbers shift as ports are removed. The output must be opened before it takes
// messages. Messages and wave numbers share one log, guarded by a mutex, so their order can be
// compared.
ScriptedMidiInputPorts::ScriptedMidiInputPorts(std::vector<std::string> names)
    : names_(std::move(names)), failing_(names_.size(), false) {}

int32_t ScriptedMidiInputPorts::Count() { return static_cast<int32_t>(names_.size()); }

std::string ScriptedMidiInputPorts::Name(int32_t port) {
  return port >= 0 && port < Count() ? names_[static_cast<size_t>(port)] : std::string();
}

int32_t ScriptedMidiInputPorts::Open(int32_t port, MidiInCallback callback, void* user) {
  ++openCalls_;
  // The range test must come before the lookup in `failing_`.
  if (port < 0 || port >= Count() || failing_[static_cast<size_t>(port)] || !callback) return -1;
  handles_.push_back(Handle{port, callback, user, true});
  return static_cast<int32_t>(handles_.size()) - 1;
}

void ScriptedMidiInputPorts::Close(int32_t handle) {
  // The entry stays in the list, only marked, because erasing it would renumber the handles after
  // it.
  if (handle >= 0 && handle < static_cast<int32_t>(handles_.size()))
    handles_[static_cast<size_t>(handle)].open = false;
}

void ScriptedMidiInputPorts::SetFailingOpen(int32_t port, bool failing) {
  if (port >= 0 && port < Count()) failing_[static_cast<size_t>(port)] = failing;
}

void ScriptedMidiInputPorts::RemovePort(const std::string& name) {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] != name) continue;
    const int32_t gone = static_cast<int32_t>(i);
    for (Handle& h : handles_) {
      // With ports 0, 1 and 2, removing 1 kills the handles on 1 and moves those on 2 down to 1. A
      // dead handle still carries number 1, so without the flag it would receive the messages of
      // the port that moved there.
      if (h.port == gone) h.dead = true;
      if (h.port > gone) --h.port;
    }
    names_.erase(names_.begin() + gone);
    // Kept in step with `names_`: both are indexed by port.
    failing_.erase(failing_.begin() + gone);
    return;
  }
}

void ScriptedMidiInputPorts::AddPort(std::string name) {
  names_.push_back(std::move(name));
  failing_.push_back(false);
}

int32_t ScriptedMidiInputPorts::Send(int32_t port, uint32_t message) {
  int32_t delivered = 0;
  // The callback must not call Open: adding to `handles_` could move the list under this loop.
  for (const Handle& h : handles_) {
    if (h.open && !h.dead && h.port == port) {
      h.callback(h.user, message);
      ++delivered;
    }
  }
  return delivered;
}

int32_t ScriptedMidiInputPorts::SendAll(uint32_t message) {
  int32_t delivered = 0;
  for (int32_t port = 0; port < Count(); ++port) delivered += Send(port, message);
  return delivered;
}

bool ScriptedMidiInputPorts::IsPortOpen(int32_t port) const {
  for (const Handle& h : handles_) {
    if (h.open && !h.dead && h.port == port) return true;
  }
  return false;
}

int32_t ScriptedMidiInputPorts::OpenCount() const {
  int32_t n = 0;
  // Handles whose port was removed still count until they are closed.
  for (const Handle& h : handles_) n += h.open ? 1 : 0;
  return n;
}

// ---- recording output ------------------------------------------------------------------

RecordingMidiOutputPorts::RecordingMidiOutputPorts(TimeSource now, MidiOutputPorts* inner,
                                                   std::vector<std::string> systemPortNames)
    : now_(std::move(now)), inner_(inner), names_(std::move(systemPortNames)) {}

int32_t RecordingMidiOutputPorts::Count() {
  return inner_ ? inner_->Count() : static_cast<int32_t>(names_.size());
}

std::string RecordingMidiOutputPorts::Name(int32_t port) {
  if (inner_) return inner_->Name(port);
  if (port == -1) return "MIDI Mapper";
  return port >= 0 && port < static_cast<int32_t>(names_.size()) ? names_[static_cast<size_t>(port)]
                                                                 : std::string();
}

bool RecordingMidiOutputPorts::Open(int32_t port) {
  // The earlier port is closed even when the new opening is then refused.
  if (open_) Close();
  if (refuseOpen_) return false;
  if (inner_) inner_->Open(port);
  open_ = true;
  gone_ = false;
  openName_ = Name(port);
  port_ = port;
  ++opens_;
  return true;
}

void RecordingMidiOutputPorts::Reset() {
  if (!open_) return;
  ++resets_;
  if (inner_) inner_->Reset();
}

void RecordingMidiOutputPorts::Close() {
  if (!open_) return;
  if (inner_) inner_->Close();
  open_ = false;
  ++closes_;
}

// The length includes the status byte: 0x90 gives 3, 0xC0 gives 2, 0xF8 gives 1.
int32_t RecordingMidiOutputPorts::ShortMessageLength(uint32_t message) {
  const uint32_t status = message & 0xFF;
  if (status < 0x80) return 1;  // not a status byte: the port sends it as is
  if (status >= 0xF0) {
    if (status == 0xF1 || status == 0xF3) return 2;
    if (status == 0xF2) return 3;
    return 1;
  }
  const uint32_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

void RecordingMidiOutputPorts::Log(const std::string& body) {
  // The clock is read before locking, so the time source never runs under the mutex; lines from
  // two threads may therefore be stored slightly out of time order.
  const int64_t t = now_ ? now_() : 0;
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(std::to_string(t) + " " + body);
}

void RecordingMidiOutputPorts::RemovePort(const std::string& name) {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] != name) continue;
    names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
    // The open port is matched by name, since `port_` is not renumbered when an earlier one goes.
    // Sends then fail until the next Open, even if the name is added again.
    if (open_ && port_ >= 0 && openName_ == name) gone_ = true;
    return;
  }
}

void RecordingMidiOutputPorts::AddPort(std::string name) { names_.push_back(std::move(name)); }

bool RecordingMidiOutputPorts::SendShort(uint32_t message) {
  if (!open_ || gone_) return false;
  std::string body;
  char hex[4];
  const int32_t n = ShortMessageLength(message);
  for (int32_t i = 0; i < n; ++i) {
    // Low byte first: 0x7F3C90 is logged as "90 3c 7f".
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>((message >> (8 * i)) & 0xFF));
    if (i) body += ' ';
    body += hex;
  }
  Log(body);
  if (inner_) inner_->SendShort(message);
  return true;
}

bool RecordingMidiOutputPorts::SendLong(const uint8_t* bytes, size_t size) {
  if (!open_ || gone_ || bytes == nullptr || size == 0) return false;
  std::string body;
  char hex[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    if (i) body += ' ';
    body += hex;
  }
  Log(body);
  if (inner_) inner_->SendLong(bytes, size);
  return true;
}

void RecordingMidiOutputPorts::LogWave(int32_t number) { Log("wave " + std::to_string(number)); }

std::vector<std::string> RecordingMidiOutputPorts::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::string RecordingMidiOutputPorts::Text() const {
  std::string text;
  // Lines takes the lock and returns a copy, so the mutex must not be held here: one thread cannot
  // lock it twice.
  for (const std::string& line : Lines()) text += line + "\n";
  return text;
}

void RecordingMidiOutputPorts::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

}  // namespace koravi::platform
