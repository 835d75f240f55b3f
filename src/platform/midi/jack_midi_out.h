// A MIDI output port of our own on a JACK server, connected to one destination port.
//
// Messages are queued from the game's thread and written into the port's buffer by the JACK
// process callback, each at the start of the cycle after it was queued. Two guarantees that a
// plain port does not give:
//  - nothing is written before the connection to the destination is in force in the cycle
//    being processed (a connection made just now takes effect a cycle or two later, and
//    whatever was written before that reaches no one), so the first messages after an open
//    (a song's reset, its program changes) always arrive;
//  - a disconnect waits until everything queued has been written and one more cycle has run,
//    so the last messages before a close (all sound off, the reset of the close) arrive too.
// The client is opened once, on the first connect, and kept: a play costs a connection, not a
// client start. A server that goes away makes every later send report false.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

namespace koravi::platform {

class JackMidiOutput {
 public:
  // `clientName`: the JACK client's name, under which the port appears.
  explicit JackMidiOutput(std::string clientName);
  ~JackMidiOutput();
  JackMidiOutput(const JackMidiOutput&) = delete;
  JackMidiOutput& operator=(const JackMidiOutput&) = delete;

  // Connects to the JACK input port of that full name ("client:port"), dropping any earlier
  // connection first, and waits (briefly) until the connection is in force. False when there
  // is no server, no such port, or the connection was refused.
  bool Connect(const std::string& destination);
  // Waits until everything queued has gone out, then disconnects.
  void Disconnect();
  bool IsConnected() const { return connected_; }
  // Queues one message of 1 to kMaxMessage bytes; false when not connected, the server went
  // away or the queue is full.
  bool Send(const uint8_t* bytes, size_t size);

  static constexpr size_t kQueueBytes = size_t{1} << 18;
  static constexpr size_t kMaxMessage = kQueueBytes / 4;

 private:
  static int Process(uint32_t frames, void* self);
  static void Shutdown(void* self);
  int ProcessCycle(uint32_t frames);
  void TraceNoteOn(const uint8_t* event, size_t size);
  bool OpenClient();
  // Waits until `done` holds, as long as the server runs; false after `timeoutMs`.
  template <typename Pred>
  bool AwaitCycles(Pred done, int32_t timeoutMs) const;

  std::string clientName_;
  _jack_client* client_ = nullptr;
  _jack_port* port_ = nullptr;
  // The queue from the game's thread (the only writer) to the process callback (the only
  // reader): records of a 4-byte length and the message's bytes, in a ring of kQueueBytes,
  // indexed by ever-growing byte counts.
  void Put(uint64_t at, const void* bytes, size_t size);
  void Get(uint64_t at, void* bytes, size_t size) const;
  std::vector<uint8_t> ring_;
  std::atomic<uint64_t> written_{0}, read_{0};
  bool clientFailed_ = false;
  bool connected_ = false;
  std::string destination_;
  std::atomic<bool> serverGone_{false};
  std::atomic<bool> linked_{false};  // the last cycle saw a connection in force
  std::atomic<int64_t> cycles_{0};   // process cycles run
};

}  // namespace koravi::platform
