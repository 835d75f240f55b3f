// Helpers for tests that run the game's screens and scene loop on the headless platform:
// a temporary working folder, a per-frame script of keyboard events, and a text renderer
// that remembers what was written.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screens/game_context.h"
#include "input/keyboard_input.h"
#include "input/km_controller.h"
#include "input/midi_keyboard_input.h"
#include "midi/midi_out.h"
#include "platform/headless/headless_midi.h"
#include "play/device_watch.h"
#include "platform/headless/headless_platform.h"
#include "resources/resource_file.h"

namespace koravi::testing {

// What a menu screen polls, on the headless keyboard with no MIDI ports and no joysticks,
// and the settings of a fresh installation.
inline void SetUpMenuDevices(GameContext& ctx, platform::HeadlessPlatform& hp) {
  ctx.services.keyboard = std::make_unique<KeyboardInput>(hp.keyboard);
  ctx.services.midiKeyboard = std::make_unique<MidiKeyboardInput>(platform::NoMidiInputPorts());
  ctx.services.km1 = std::make_unique<KmController>(platform::NoJoysticks());
  ctx.services.km2 = std::make_unique<KmController>(platform::NoJoysticks());
  SetDefaultSettings(&ctx.session.settings);
}

// A MIDI keyboard "Keys" and an output, opened and watched by a DeviceWatch in ctx, as in a
// game with MIDI input on: a test can take the keyboard away and see the notices.
struct WatchedMidiKeyboard {
  WatchedMidiKeyboard(GameContext& ctx, platform::HeadlessPlatform& hp) {
    ctx.services.midiKeyboard = std::make_unique<MidiKeyboardInput>(ports);
    ctx.services.midiKeyboard->OpenAll();
    ctx.services.midiOut = std::make_unique<MidiOut>(outPorts);
    ctx.session.settings.midiInput = true;
    ctx.services.deviceWatch = std::make_unique<DeviceWatch>(
        hp.View(), ctx.session.settings, ctx.services.Inputs(), *ctx.services.midiOut);
  }
  platform::ScriptedMidiInputPorts ports{{"Keys"}};
  platform::RecordingMidiOutputPorts outPorts{[] { return 0; }};
};

// Whether the frame last presented shows the device notices' dark blue band at its foot.
inline bool NoticeBandShown(const platform::HeadlessPlatform& hp) {
  return hp.display.LastFrame().Pixel(2, platform::kScreenHeight - 6) ==
         platform::Rgb(0x00, 0x20, 0x60);
}

// Makes a fresh folder, enters it (as the game's working folder) and leaves and removes it.
class ScopedWorkFolder {
 public:
  explicit ScopedWorkFolder(const std::string& tag) {
    namespace fs = std::filesystem;
    previous_ = fs::current_path();
    path_ = fs::temp_directory_path() / ("koravi_" + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::current_path(path_);
    ResourceFile::SetWorkingFolder(path_.string());
  }
  ~ScopedWorkFolder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path previous_, path_;
};

// The game's own data from a built working folder — images, skins, bundled songs — into `to`,
// without what playing the game there leaves behind (settings, records, ErrorLog.txt), so a
// test starts the same however much the game was played in that folder.
inline void CopyGameData(const std::filesystem::path& from, const std::filesystem::path& to) {
  for (const char* sub : {"image", "skin", "songs"})
    std::filesystem::copy(from / sub, to / sub, std::filesystem::copy_options::recursive);
}

// Runs actions at given frames; frame n is the n-th message pump (one per screen frame, plus
// the scene loop's own pump between scenes). Past `limit` frames it closes the window so a
// broken screen cannot hang the test; LimitReached() then tells.
class FrameScript {
 public:
  explicit FrameScript(platform::HeadlessPlatform& hp, int64_t limit = 20000)
      : hp_(hp), limit_(limit) {
    hp_.app.SetPumpHook([this] { OnPump(); });
  }
  ~FrameScript() { hp_.app.SetPumpHook(nullptr); }

  void At(int64_t frame, std::function<void()> action) {
    actions_[frame].push_back(std::move(action));
  }
  // From now on (relative to the frames already pumped).
  void After(int64_t frames, std::function<void()> action) {
    At(hp_.app.PumpCount() + frames, std::move(action));
  }
  void TapAfter(int64_t frames, uint8_t code) {
    After(frames, [this, code] { hp_.keyboard.Tap(code); });
  }
  void CloseAfter(int64_t frames) {
    After(frames, [this] { hp_.app.RequestQuit(); });
  }
  bool LimitReached() const { return limitReached_; }

 private:
  void OnPump() {
    const int64_t frame = hp_.app.PumpCount();
    auto it = actions_.find(frame);
    if (it != actions_.end()) {
      for (auto& action : it->second) action();
    }
    if (frame >= limit_) {
      limitReached_ = true;
      hp_.app.RequestQuit();
    }
  }

  platform::HeadlessPlatform& hp_;
  int64_t limit_;
  bool limitReached_ = false;
  std::map<int64_t, std::vector<std::function<void()>>> actions_;
};

// Forwards to the headless renderer and keeps every text drawn since the last Take().
class RecordingText final : public platform::TextRenderer {
 public:
  explicit RecordingText(platform::TextRenderer& inner) : inner_(inner) {}
  void Draw(platform::Plane& dst, int32_t x, int32_t y, std::string_view sjis,
            const platform::TextStyle& style) override {
    texts_.emplace_back(sjis);
    inner_.Draw(dst, x, y, sjis, style);
  }
  platform::TextSize Measure(std::string_view sjis, const platform::TextStyle& style) override {
    return inner_.Measure(sjis, style);
  }
  bool Saw(const std::string& text) const {
    for (const std::string& t : texts_) {
      if (t == text) return true;
    }
    return false;
  }
  void Forget() { texts_.clear(); }
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  platform::TextRenderer& inner_;
  std::vector<std::string> texts_;
};

}  // namespace koravi::testing
