// DeviceWatch: the once-a-second comparison of the devices in use with the system's lists,
// what a loss and a return do, and the notices.
#include "play/device_watch.h"

#include <algorithm>

#include "platform/display.h"
#include "platform/port_names.h"
#include "platform/text.h"

namespace koravi {
namespace {

// Keeps the MIDI output, the MIDI input and the two KM controllers in step with what is plugged
// in. Poll rescans when the interval has run out and then drops expired notices; MsUntilDue tells
// how long until it next has work. A rescan reports losses and returns through Tell, which logs a
// line and queues a notice for DrawNotices. notices_ and noticeUntil_ run in parallel, so entries
// are added, moved and removed in both together. A PlayScope marks a play in progress and lends a
// callback that runs when a lost output is open again.
constexpr int32_t kNoticeHeight = 16;
constexpr int32_t kNoticeMargin = 6;
constexpr uint32_t kNoticeText = 0xFFFFFF;        // Windows colour values
constexpr uint32_t kNoticeBackground = 0x602000;  // a dark blue band

std::string Shown(const std::string& name) {
  std::string key = platform::PortNameKey(name);
  return key.empty() ? std::string("(no name)") : key;
}

const char* Said(DeviceChangeKind kind) {
  switch (kind) {
    case DeviceChangeKind::kLost: return "went away";
    case DeviceChangeKind::kBack: return "is back";
    case DeviceChangeKind::kNew: return "is connected";
  }
  return "";
}

const char* NoticeSaid(DeviceChangeKind kind) {
  switch (kind) {
    case DeviceChangeKind::kLost: return "disconnected";
    case DeviceChangeKind::kBack: return "connected again";
    case DeviceChangeKind::kNew: return "connected";
  }
  return "";
}

}  // namespace

DeviceWatch::DeviceWatch(platform::Platform& platform, Settings& settings, InputDevices input,
                         MidiOut& out)
    : platform_(platform), settings_(settings), input_(input), out_(out) {}

DeviceWatch::PlayScope::PlayScope(DeviceWatch* watch, std::function<void()> restore)
    : watch_(watch) {
  if (!watch_) return;
  watch_->restore_ = std::move(restore);
  watch_->inPlay_ = true;
}

// The callback is dropped with the scope, so a port that comes back later cannot call into a play
// that has ended. No earlier callback is put back, so scopes on one watch must not overlap.
DeviceWatch::PlayScope::~PlayScope() {
  if (!watch_) return;
  watch_->restore_ = nullptr;
  watch_->inPlay_ = false;
}

void DeviceWatch::Poll() {
  const int64_t now = platform_.clock().NowMs();
  if (!scanned_ || now - lastScanMs_ >= kRescanMs) Rescan();
  size_t kept = 0;
  for (size_t i = 0; i < notices_.size(); ++i) {
    if (noticeUntil_[i] <= now) continue;
    // Avoids moving a string onto itself, which would leave its content unspecified.
    if (kept != i) {
      notices_[kept] = std::move(notices_[i]);
      noticeUntil_[kept] = noticeUntil_[i];
    }
    ++kept;
  }
  if (kept != notices_.size()) ++noticesVersion_;
  notices_.resize(kept);
  noticeUntil_.resize(kept);
}

// The nearer of the next rescan and the first notice to expire, never negative. With a rescan due
// at 6000, a notice until 5400 and the clock at 5100 it gives 300.
int64_t DeviceWatch::MsUntilDue() const {
  if (!scanned_) return 0;
  int64_t due = lastScanMs_ + kRescanMs;
  for (const int64_t until : noticeUntil_) due = std::min(due, until);
  return std::max<int64_t>(due - platform_.clock().NowMs(), 0);
}

void DeviceWatch::Rescan() {
  scanned_ = true;
  lastScanMs_ = platform_.clock().NowMs();
  RescanOutput();
  RescanInput();
  if (settings_.kmController) {
    // The first controller is rechecked before the second, so the second is given the connection
    // number which that recheck left.
    RescanKm(input_.km1, input_.km2, "KM Controller 1");
    RescanKm(input_.km2, input_.km1, "KM Controller 2");
  }
}

std::string DeviceWatch::PortAndName(const char* what, int32_t index,
                                     const std::string& name) const {
  std::string shown = name.substr(0, kMidiPortNameMax);
  return std::string(what) + " " + std::to_string(index) + " (" + shown + ")";
}

void DeviceWatch::Tell(const std::string& line, const std::string& notice) {
  platform_.errorLog().Write(line);
  notices_.push_back(notice);
  noticeUntil_.push_back(platform_.clock().NowMs() + kNoticeMs);
  ++noticesVersion_;
  if (notices_.size() > kNoticeLines) {
    notices_.erase(notices_.begin());
    noticeUntil_.erase(noticeUntil_.begin());
  }
}

// The chosen port is tracked by the name it had when it was chosen (or first seen there).
void DeviceWatch::RescanOutput() {
  if (!settings_.midiOutput || settings_.midiOutDevice < 0) {
    outName_.clear();
    outLost_ = false;
    return;
  }
  platform::MidiOutputPorts& ports = platform_.midiOut();
  const int32_t count = ports.Count();
  // A changed setting, or no name yet, only records the port's name; comparing starts at the next
  // rescan. An index past the end gives an empty name, so this branch runs again until a port is
  // there.
  if (settings_.midiOutDevice != outIndex_ || outName_.empty()) {
    outIndex_ = settings_.midiOutDevice;
    outName_ = outIndex_ < count ? ports.Name(outIndex_) : std::string();
    outLost_ = false;
    return;
  }
  const std::string key = platform::PortNameKey(outName_);
  int32_t now = -1;
  for (int32_t port = 0; port < count && now < 0; ++port) {
    if (platform::PortNameKey(ports.Name(port)) == key) now = port;
  }
  const std::string during = inPlay_ ? " during the play" : "";
  if (!outLost_ && now < 0) {
    outLost_ = true;
    if (out_.IsOpen() && out_.PortIndex() == outIndex_) out_.Suspend();
    if (out_.FirstFailureOf(outIndex_)) {
      Tell(PortAndName("MIDI output", outIndex_, outName_) + " went away" + during,
           "MIDI output " + Shown(outName_) + ": " + NoticeSaid(DeviceChangeKind::kLost));
    }
    return;
  }
  if (now < 0) return;
  if (outLost_) {
    // A suspended output that will not open yet is tried again at the next rescan.
    if (out_.IsSuspended() && !out_.Resume(now)) return;
    outLost_ = false;
    outName_ = ports.Name(now);
    out_.ClearFailureReport();
    Tell(PortAndName("MIDI output", now, outName_) + " is back" + during,
         "MIDI output " + Shown(outName_) + ": " + NoticeSaid(DeviceChangeKind::kBack));
    if (out_.IsOpen() && restore_) restore_();
  }
  // Both change together, or the next rescan would take the difference for a new choice. If port 0
  // is unplugged and the chosen port moves from 2 to 1, both become 1 and no notice is shown.
  outIndex_ = settings_.midiOutDevice = now;
}

void DeviceWatch::RescanInput() {
  if (!settings_.midiInput) return;
  changes_.clear();
  MidiKeyboardInput& midi = input_.midi;
  midi.Recheck(&changes_);
  // A negative port leaves the setting alone, so the chosen index survives while no port is
  // selected.
  if (midi.SelectedPort() >= 0) settings_.midiInDevice = midi.SelectedPort();
  const std::string during = inPlay_ ? " during the play" : "";
  for (const DeviceChange& c : changes_) {
    Tell(PortAndName("MIDI input", c.index, c.name) + " " + Said(c.kind) + during,
         "MIDI input " + Shown(c.name) + ": " + NoticeSaid(c.kind));
  }
}

void DeviceWatch::RescanKm(KmController& km, const KmController& other, const char* which) {
  // changes_ is shared with RescanInput, so it is emptied first to keep one device's changes out
  // of another's report.
  changes_.clear();
  km.Recheck(other.ConnectionNumber(), &changes_);
  const std::string during = inPlay_ ? " during the play" : "";
  for (const DeviceChange& c : changes_) {
    Tell(std::string(which) + " (joystick " + std::to_string(c.index) + ", " + c.name + ") " +
             Said(c.kind) + during,
         std::string(which) + ": " + NoticeSaid(c.kind));
  }
}

void DeviceWatch::DrawNotices(platform::Plane& back) const {
  if (notices_.empty()) return;
  platform::TextRenderer& text = platform_.text();
  platform::TextStyle style;
  style.height = kNoticeHeight;
  style.color = kNoticeText;
  const int32_t lines = static_cast<int32_t>(notices_.size());
  // Two lines put top 38 px above the screen's bottom, and the band runs from 41 to 3 px above it:
  // 32 px of text with 3 px on either side.
  const int32_t top = platform::kScreenHeight - kNoticeMargin - lines * kNoticeHeight;
  back.FillRect({0, top - kNoticeMargin / 2, platform::kScreenWidth,
                 platform::kScreenHeight - kNoticeMargin / 2},
                platform::RgbFromColorref(kNoticeBackground));
  for (int32_t i = 0; i < lines; ++i) {
    const std::string& line = notices_[static_cast<size_t>(i)];
    const int32_t width = text.Measure(line, style).width;
    text.Draw(back, std::max(0, (platform::kScreenWidth - width) / 2), top + i * kNoticeHeight,
              line, style);
  }
}

}  // namespace koravi
