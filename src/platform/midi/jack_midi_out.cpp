// JackMidiOutput on libjack; without libjack at build time every connect fails.
#include "platform/midi/jack_midi_out.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/latency_trace.h"

#ifdef KORAVI_HAVE_JACK
#include <jack/jack.h>
#include <jack/midiport.h>
#endif

namespace koravi::platform {

namespace {
constexpr int32_t kLinkWaitMs = 1000;   // a connection normally takes a cycle or two
constexpr int32_t kDrainWaitMs = 2000;  // what is queued leaves within a few cycles
// Cycles after the last queued message was written before the port lets go: the one that
// carried it has then reached every client after it in the graph.
constexpr int64_t kCyclesAfterDrain = 2;
}  // namespace

JackMidiOutput::JackMidiOutput(std::string clientName)
    : clientName_(std::move(clientName)), ring_(kQueueBytes) {}

void JackMidiOutput::Put(uint64_t at, const void* bytes, size_t size) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  const size_t start = static_cast<size_t>(at % kQueueBytes);
  const size_t first = std::min(size, kQueueBytes - start);
  std::memcpy(ring_.data() + start, b, first);
  std::memcpy(ring_.data(), b + first, size - first);
}

void JackMidiOutput::Get(uint64_t at, void* bytes, size_t size) const {
  auto* b = static_cast<uint8_t*>(bytes);
  const size_t start = static_cast<size_t>(at % kQueueBytes);
  const size_t first = std::min(size, kQueueBytes - start);
  std::memcpy(b, ring_.data() + start, first);
  std::memcpy(b + first, ring_.data(), size - first);
}

bool JackMidiOutput::Send(const uint8_t* bytes, size_t size) {
  if (!connected_ || serverGone_.load() || bytes == nullptr || size == 0 || size > kMaxMessage)
    return false;
  const uint64_t w = written_.load(std::memory_order_relaxed);
  const uint64_t free = kQueueBytes - (w - read_.load(std::memory_order_acquire));
  const uint32_t length = static_cast<uint32_t>(size);
  if (free < sizeof length + size) return false;
  Put(w, &length, sizeof length);
  Put(w + sizeof length, bytes, size);
  written_.store(w + sizeof length + size, std::memory_order_release);
  return true;
}

template <typename Pred>
bool JackMidiOutput::AwaitCycles(Pred done, int32_t timeoutMs) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (serverGone_.load() || std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

#ifdef KORAVI_HAVE_JACK

JackMidiOutput::~JackMidiOutput() {
  Disconnect();
  if (client_ != nullptr) {
    jack_deactivate(client_);
    jack_client_close(client_);
  }
}

bool JackMidiOutput::OpenClient() {
  if (client_ != nullptr) return true;
  if (clientFailed_) return false;
  jack_status_t status{};
  client_ = jack_client_open(clientName_.c_str(), JackNoStartServer, &status);
  if (client_ == nullptr) {
    clientFailed_ = true;
    return false;
  }
  jack_set_process_callback(client_, &JackMidiOutput::Process, this);
  jack_on_shutdown(client_, &JackMidiOutput::Shutdown, this);
  port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (port_ == nullptr || jack_activate(client_) != 0) {
    jack_client_close(client_);
    client_ = nullptr;
    port_ = nullptr;
    clientFailed_ = true;
    return false;
  }
  return true;
}

bool JackMidiOutput::Connect(const std::string& destination) {
  if (connected_ && destination == destination_ && !serverGone_.load()) return true;
  Disconnect();
  if (serverGone_.load() || !OpenClient()) return false;
  const int result = jack_connect(client_, jack_port_name(port_), destination.c_str());
  if (result != 0 && result != EEXIST) return false;
  connected_ = true;
  destination_ = destination;
  // Sends are held back until the connection is in force anyway; the wait only makes the
  // first of them leave without delay.
  AwaitCycles([this] { return linked_.load(); }, kLinkWaitMs);
  return true;
}

void JackMidiOutput::Disconnect() {
  if (!connected_) return;
  connected_ = false;
  const uint64_t last = written_.load();
  if (AwaitCycles([&] { return read_.load() >= last; }, kDrainWaitMs)) {
    const int64_t drained = cycles_.load();
    AwaitCycles([&] { return cycles_.load() >= drained + kCyclesAfterDrain; }, kDrainWaitMs);
  }
  if (!serverGone_.load()) {
    jack_port_disconnect(client_, port_);
    AwaitCycles([this] { return !linked_.load(); }, kLinkWaitMs);
  }
  // Whatever could not go out (a server that stopped cycling) is not sent to the next
  // destination.
  read_.store(written_.load());
  destination_.clear();
}

int JackMidiOutput::Process(jack_nframes_t frames, void* self) {
  return static_cast<JackMidiOutput*>(self)->ProcessCycle(frames);
}

void JackMidiOutput::Shutdown(void* self) {
  static_cast<JackMidiOutput*>(self)->serverGone_.store(true);
}

void JackMidiOutput::TraceNoteOn(const uint8_t* event, size_t size) {
  if (size >= 3 && (event[0] & 0xF0) == 0x90 && event[2] != 0)
    latency_trace::Stamp(latency_trace::Mark::kNoteOnTaken);
}

// Runs on JACK's thread: no locks, no allocation.
int JackMidiOutput::ProcessCycle(uint32_t frames) {
  void* buffer = jack_port_get_buffer(port_, frames);
  jack_midi_clear_buffer(buffer);
  const bool linked = jack_port_connected(port_) > 0;
  linked_.store(linked);
  if (linked) {
    uint64_t r = read_.load(std::memory_order_relaxed);
    const uint64_t w = written_.load(std::memory_order_acquire);
    while (r < w) {
      uint32_t size = 0;
      Get(r, &size, sizeof size);
      jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, size);
      if (event == nullptr) {
        // Full for this cycle: the rest goes in the next. A message too large for even an
        // empty buffer can never go and is dropped.
        if (jack_midi_get_event_count(buffer) > 0) break;
      } else {
        Get(r + sizeof size, event, size);
        if (latency_trace::On()) TraceNoteOn(event, size);
      }
      r += sizeof size + size;
    }
    read_.store(r, std::memory_order_release);
  }
  cycles_.fetch_add(1, std::memory_order_release);
  return 0;
}

#else  // no libjack: nothing to connect to

JackMidiOutput::~JackMidiOutput() = default;
bool JackMidiOutput::OpenClient() { return false; }
bool JackMidiOutput::Connect(const std::string&) { return false; }
void JackMidiOutput::Disconnect() {}
int JackMidiOutput::Process(uint32_t, void*) { return 0; }
void JackMidiOutput::Shutdown(void*) {}
int JackMidiOutput::ProcessCycle(uint32_t) { return 0; }

#endif

}  // namespace koravi::platform
