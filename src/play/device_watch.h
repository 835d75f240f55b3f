// MIDI ports and KM Controllers that go away and come back while the game runs (a cable
// pulled and plugged in again). Every frame, on the menus and in a play, calls Poll; about
// once a second that compares the devices in use with the system's lists by name:
//  - the MIDI output port chosen in the settings: gone, an open output is suspended (the
//    play goes on silently); back, the setting follows it to its index now and an open
//    output is reopened there and restored (a play sends its reset and the song's setup so
//    far, as at its start);
//  - the MIDI input ports opened, and new ports when all ports are used;
//  - both KM Controllers (their keys read up while they are gone).
// Each loss and each return is one ErrorLog line and a notice on screen for a few seconds.
// Devices whose setting is off (MIDI Output, MIDI Input, KM Controller) are not looked at.
//
// Between rescans Poll reads the clock and nothing else; a rescan lists the system's ports
// and joysticks once.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "input/device_change.h"
#include "input/input.h"
#include "midi/midi_out.h"
#include "platform/plane.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace koravi {

class DeviceWatch {
 public:
  static constexpr int64_t kRescanMs = 1000;
  static constexpr int64_t kNoticeMs = 4000;
  static constexpr size_t kNoticeLines = 3;  // the latest ones, when several come at once

  // Everything is the caller's and outlives the watch. `settings` is the session's: the
  // chosen ports' indexes follow their devices.
  DeviceWatch(platform::Platform& platform, Settings& settings, InputDevices input, MidiOut& out);

  // A rescan when kRescanMs have passed since the last one (the first call rescans at once),
  // and the notices that have been shown long enough taken down.
  void Poll();
  void Rescan();

  // While a play runs: `restore` is called right after its MIDI output has been reopened,
  // and the log lines say "during the play". Ends with the scope.
  class PlayScope {
   public:
    PlayScope(DeviceWatch* watch, std::function<void()> restore);  // `watch` may be null
    ~PlayScope();
    PlayScope(const PlayScope&) = delete;
    PlayScope& operator=(const PlayScope&) = delete;

   private:
    DeviceWatch* watch_;
  };

  // The notices up now, oldest first, and a number that changes whenever they do (one is
  // put up or taken down), so a screen that draws only on change knows to draw.
  const std::vector<std::string>& Notices() const { return notices_; }
  int64_t NoticesVersion() const { return noticesVersion_; }
  // Milliseconds until a Poll has something to do (the next rescan, or a notice's end): a
  // screen that sleeps while nothing changes wakes by then, so notices go up and down on time.
  int64_t MsUntilDue() const;
  // Draws the notices as a band at the foot of `back` (nothing when there are none).
  void DrawNotices(platform::Plane& back) const;

 private:
  void RescanOutput();
  void RescanInput();
  void RescanKm(KmController& km, const KmController& other, const char* which);
  // One ErrorLog line and one notice.
  void Tell(const std::string& line, const std::string& notice);
  std::string PortAndName(const char* what, int32_t index, const std::string& name) const;

  platform::Platform& platform_;
  Settings& settings_;
  InputDevices input_;
  MidiOut& out_;
  std::function<void()> restore_;
  bool inPlay_ = false;
  bool scanned_ = false;
  int64_t lastScanMs_ = 0;
  // The output port chosen in the settings: its index, its name as listed, whether gone.
  int32_t outIndex_ = kMidiMapper;
  std::string outName_;
  bool outLost_ = false;
  std::vector<DeviceChange> changes_;
  std::vector<std::string> notices_;
  std::vector<int64_t> noticeUntil_;
  int64_t noticesVersion_ = 0;
};

}  // namespace koravi
