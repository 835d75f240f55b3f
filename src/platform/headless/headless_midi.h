// Headless MIDI: scripted input ports that a test or tool feeds with short messages, and a
// recording output that logs every message sent ("MS hex bytes", e.g. "1000 90 3c 64") with
// the time of a caller-given source, optionally forwarding to an inner port (the synth).
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/input_devices.h"
#include "platform/midi_out.h"

namespace koravi::platform {

class ScriptedMidiInputPorts final : public MidiInputPorts {
 public:
  explicit ScriptedMidiInputPorts(std::vector<std::string> names = {});
  int32_t Count() override;
  std::string Name(int32_t port) override;
  int32_t Open(int32_t port, MidiInCallback callback, void* user) override;
  void Close(int32_t handle) override;

  void SetFailingOpen(int32_t port, bool failing);
  // A port unplugged: it leaves the list (the ports after it move down one index) and its
  // open handles deliver nothing from then on, even once a port of the same name is back.
  void RemovePort(const std::string& name);
  // A port plugged in: it joins the end of the list.
  void AddPort(std::string name);
  // Delivers a message to the callback of every open handle on `port` (on the caller's
  // thread, as the system's MIDI thread would). Returns how many handles got it.
  int32_t Send(int32_t port, uint32_t message);
  // Delivers to every open port.
  int32_t SendAll(uint32_t message);
  bool IsPortOpen(int32_t port) const;
  int32_t OpenCount() const;
  int32_t OpenCalls() const { return openCalls_; }

 private:
  struct Handle {
    int32_t port = -1;
    MidiInCallback callback = nullptr;
    void* user = nullptr;
    bool open = false;
    bool dead = false;  // its port was unplugged
  };
  std::vector<std::string> names_;
  std::vector<bool> failing_;
  std::vector<Handle> handles_;
  int32_t openCalls_ = 0;
};

class RecordingMidiOutputPorts final : public MidiOutputPorts {
 public:
  using TimeSource = std::function<int64_t()>;
  // `inner` (may be null) receives every call as well; the recording port itself accepts
  // every open, so the log is complete even when the inner port fails.
  explicit RecordingMidiOutputPorts(TimeSource now, MidiOutputPorts* inner = nullptr,
                                    std::vector<std::string> systemPortNames = {});

  int32_t Count() override;
  std::string Name(int32_t port) override;
  bool Open(int32_t port) override;
  bool IsOpen() const override { return open_; }
  void Reset() override;
  void Close() override;
  bool SendShort(uint32_t message) override;
  bool SendLong(const uint8_t* bytes, size_t size) override;

  // "MS wave N": the play tool logs wave starts in the same stream.
  void LogWave(int32_t number);
  // Refuse opens (a port that is gone); sends on a closed port are refused and not logged.
  void SetRefuseOpen(bool refuse) { refuseOpen_ = refuse; }
  // A system port unplugged (it leaves the list; the ports after it move down one index) or
  // plugged in (at the end). Without an inner port only. While the open port is unplugged,
  // sends are refused and not logged until a port is opened again.
  void RemovePort(const std::string& name);
  void AddPort(std::string name);

  std::vector<std::string> Lines() const;
  std::string Text() const;  // every line followed by "\n"
  int32_t OpenedPort() const { return port_; }
  int32_t ResetCount() const { return resets_; }
  int32_t OpenCount() const { return opens_; }
  int32_t CloseCount() const { return closes_; }
  void ClearLog();

  // Bytes of a short message as a real port sends them: 1, 2 or 3 by the status byte.
  static int32_t ShortMessageLength(uint32_t message);

 private:
  void Log(const std::string& body);

  TimeSource now_;
  MidiOutputPorts* inner_;
  std::vector<std::string> names_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  bool open_ = false;
  bool refuseOpen_ = false;
  bool gone_ = false;  // the open port was unplugged
  std::string openName_;
  int32_t port_ = -2;
  int32_t resets_ = 0, opens_ = 0, closes_ = 0;
};

}  // namespace koravi::platform
