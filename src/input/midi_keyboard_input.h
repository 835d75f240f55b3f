// MIDI keyboards as an InputDevice. The ports' callback (on the system's MIDI thread) writes
// single bytes of a live array; Update copies the live array once per frame on the game
// thread. Each byte is an atomic with relaxed order, so the copy may mix two consecutive
// messages (the next frame corrects it) but never tears a byte.
//
// Codes: 0..127 velocity of a held note; 128 bend up, 129 bend down (127 or 0); 250/251 the
// low/high 7 bits of the last bend (251 starts at 64, the centre); 253/254/255 controllers
// 67/66/64. Everything else stays 0.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "input/device_change.h"
#include "input/input_device.h"
#include "platform/input_devices.h"

namespace koravi {

class MidiKeyboardInput final : public InputDevice {
 public:
  static constexpr int32_t kMaxAllPorts = 8;    // "all ports" opens at most this many
  static constexpr int32_t kMaxPortIndex = 14;  // a chosen port index is 0..14
  static constexpr int32_t kAllPorts = -1;

  static constexpr int32_t kBendUp = 128, kBendDown = 129;
  static constexpr int32_t kBendLow = 250, kBendHigh = 251;
  static constexpr int32_t kController67 = 253, kController66 = 254, kController64 = 255;

  // `ports` may be null (no MIDI system): nothing opens and every entry stays 0.
  explicit MidiKeyboardInput(platform::MidiInputPorts& ports);
  ~MidiKeyboardInput() override;
  MidiKeyboardInput(const MidiKeyboardInput&) = delete;
  MidiKeyboardInput& operator=(const MidiKeyboardInput&) = delete;

  // Opens every port the system reports, the first 8 at most; selection becomes -1.
  void OpenAll();
  // Same index as now: nothing happens. Otherwise closes the open ports and opens the chosen
  // one (0..14) or all of them (-1). Other indexes open nothing.
  void SelectPort(int32_t index);
  void Close();  // stops, resets and closes every open port

  bool IsOpen() const { return opened_; }
  int32_t SelectedPort() const { return selected_; }
  int32_t PortCount() const { return portCount_; }  // as the system reported it at the last open
  // For the input port list: the system's count now, and a port's name (at most 31 chars).
  int32_t SystemPortCount() const;
  std::string PortName(int32_t port) const;
  int32_t OpenHandleCount() const;

  // Compares the open ports with the system's list now, by name: a port gone is closed (and
  // every held note let go, since its releases will never come), a lost port listed again
  // is opened there, and with all ports selected a port new to the list is opened too (not
  // one of our own client's). Each change is appended to `changes`. A rescan asks the system
  // for its whole list, so it is not for every frame.
  void Recheck(std::vector<DeviceChange>* changes);

  // One short message (status | data1 << 8 | data2 << 16) as the callback handles it. Safe
  // to call from any thread.
  void HandleMessage(uint32_t message);
  static void Callback(void* user, uint32_t message);

 protected:
  int32_t ReadState(uint8_t* current) override;  // 1 only before the first open
  bool IsValueCode(int32_t code) const override { return code == kBendLow || code == kBendHigh; }

 private:
  void OpenPort(int32_t port);
  void ClearLive();
  void ForgetPorts();
  bool Tracks(const std::string& key) const;

  platform::MidiInputPorts& ports_;
  std::array<std::atomic<uint8_t>, kCodeCount> live_;
  std::array<int32_t, kMaxPortIndex + 1> handles_;
  // Per handle: the system's name of its port ("" for none), whether that port is gone, and
  // its index in the system's list now.
  std::array<std::string, kMaxPortIndex + 1> portNames_;
  std::array<bool, kMaxPortIndex + 1> lost_{};
  std::array<int32_t, kMaxPortIndex + 1> portIndexes_{};
  int32_t handleCount_ = 0;
  int32_t portCount_ = 0;
  int32_t selected_ = kAllPorts;
  bool opened_ = false;
  bool everOpened_ = false;
};

}  // namespace koravi
