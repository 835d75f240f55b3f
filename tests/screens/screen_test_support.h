// Helpers for the screen tests: a text renderer that keeps where and how each text was
// drawn, a script of keyboard taps one every other frame, and a place for the PNG frames
// kept for a look (beside the test binary, in build/tests/screens-png/).
#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "platform/image_io.h"
#include "platform/text.h"
#include "screens/screen_help.h"

namespace koravi::testing {

struct DrawnText {
  int32_t x, y;
  std::string text;
  platform::TextStyle style;
};

// Forwards to the headless renderer and keeps every Draw since the last Forget().
class PlacedText final : public platform::TextRenderer {
 public:
  explicit PlacedText(platform::TextRenderer& inner) : inner_(inner) {}
  void Draw(platform::Plane& dst, int32_t x, int32_t y, std::string_view sjis,
            const platform::TextStyle& style) override {
    drawn_.push_back({x, y, std::string(sjis), style});
    inner_.Draw(dst, x, y, sjis, style);
  }
  platform::TextSize Measure(std::string_view sjis, const platform::TextStyle& style) override {
    return inner_.Measure(sjis, style);
  }
  void Forget() { drawn_.clear(); }
  // The screen's own texts: every draw but the help words around them (the heading and the
  // help lines, told apart by their colours, which no screen's own text uses).
  const std::vector<DrawnText>& Drawn() const {
    own_.clear();
    for (const DrawnText& d : drawn_) {
      if (!IsHelpWord(d.style)) own_.push_back(d);
    }
    return own_;
  }
  // Only the help words, in drawing order.
  std::vector<DrawnText> HelpWords() const {
    std::vector<DrawnText> words;
    for (const DrawnText& d : drawn_) {
      if (IsHelpWord(d.style)) words.push_back(d);
    }
    return words;
  }
  static bool IsHelpWord(const platform::TextStyle& style) {
    return style.color == kHelpLayout.headingColor || style.color == kHelpLayout.lineColor;
  }
  // The texts drawn at (x, y), in drawing order.
  std::vector<std::string> At(int32_t x, int32_t y) const {
    std::vector<std::string> found;
    for (const DrawnText& d : drawn_) {
      if (d.x == x && d.y == y && !IsHelpWord(d.style)) found.push_back(d.text);
    }
    return found;
  }
  // The first draw of `text`; null when it was not drawn.
  const DrawnText* Find(std::string_view text) const {
    for (const DrawnText& d : drawn_) {
      if (d.text == text && !IsHelpWord(d.style)) return &d;
    }
    return nullptr;
  }

 private:
  platform::TextRenderer& inner_;
  std::vector<DrawnText> drawn_;
  mutable std::vector<DrawnText> own_;
};

// Taps `keys` one every other frame from two frames on, so each is a fresh push.
inline void TapInTurn(FrameScript& script, std::initializer_list<uint8_t> keys) {
  int64_t frame = 2;
  for (uint8_t key : keys) {
    script.TapAfter(frame, key);
    frame += 2;
  }
}

// Saves `frame` as build/tests/screens-png/NAME.png; true when written.
inline bool KeepFrame(const platform::Plane& frame, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "screens-png";
  std::error_code ec;
  fs::create_directories(dir, ec);
  return platform::SavePng(frame, (dir / (name + ".png")).string());
}

}  // namespace koravi::testing
