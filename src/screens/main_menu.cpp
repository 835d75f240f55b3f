#include "screens/main_menu.h"

#include <iterator>

#include "platform/input_devices.h"
#include "platform/text.h"
#include "screens/screen_frame.h"
#include "screens/screens.h"

namespace koravi {
namespace {

struct ItemInfo {
  const char* label;
  Scene scene;
  bool needsSongs;
};
constexpr ItemInfo kItems[] = {
    {"START", Scene::kMusicSelect, true}, {"CHANGE PATH", Scene::kPathSelect, false},
    {"RANKING", Scene::kRanking, false},  {"OPTION", Scene::kOptions, false},
    {"KEY SET", Scene::kKeySet, false},   {"MIDI DEVICE", Scene::kMidiDevices, false},
    {"EXIT", Scene::kExit, false},
};

struct ShortcutKey {
  uint8_t code;  // DirectInput
  Scene scene;
};
// Tried in this order; the first that fires wins. T and M have no item.
constexpr ShortcutKey kShortcuts[] = {
    {0x18, Scene::kOptions},     // O
    {0x25, Scene::kKeySet},      // K
    {0x14, Scene::kKmSetUp},     // T
    {0x32, Scene::kInputTest},   // M
    {0x24, Scene::kPathSelect},  // J
};

constexpr int32_t kItemsTop = 300;
constexpr int32_t kItemHeight = 16;
constexpr uint32_t kCursorBackground = 0xC0;  // Windows colour value: red 192

platform::TextStyle ItemStyle() {
  platform::TextStyle style;
  style.face = platform::FontFace::Gothic;
  style.height = 16;
  style.weight = 700;
  style.color = 0xFFFFFF;
  return style;
}

}  // namespace

void MainMenu::Enter() {
  items_.Clear();
  for (const ItemInfo& item : kItems) {
    if (item.needsSongs && ctx_.songCount <= 0) continue;
    items_.Add(item.label, SceneNumber(item.scene));
  }
  if (ctx_.mainMenuCursor < 0 || ctx_.mainMenuCursor >= items_.Count()) ctx_.mainMenuCursor = 0;
}

std::optional<Scene> MainMenu::Act(const MenuInput& in) {
  int32_t& cursor = ctx_.mainMenuCursor;
  if (in.decide) return static_cast<Scene>(items_.Value(cursor));  // a number of kItems
  if (in.cancel) return Scene::kExit;
  if (in.up && cursor > 0) --cursor;
  if (in.down && cursor < items_.Count() - 1) ++cursor;
  if (std::optional<Scene> scene = Shortcut()) return scene;
  if (ctx_.keyboard->IsPush(platform::dik::kF4)) SwitchDisplay();
  const KeyboardInput& kb = *ctx_.keyboard;
  const bool ctrl = kb.IsPress(platform::dik::kLControl) || kb.IsPress(platform::dik::kRControl);
  const bool shift = kb.IsPress(platform::dik::kLShift) || kb.IsPress(platform::dik::kRShift);
  if (ctrl && shift) {
    ctx_.settings.kmController = 0;
    ctx_.settings.midiInput = 0;
  }
  return std::nullopt;
}

std::optional<Scene> MainMenu::Shortcut() const {
  for (const ShortcutKey& key : kShortcuts) {
    if (ctx_.keyboard->IsRepeat(key.code)) return key.scene;
  }
  return std::nullopt;
}

// Window <-> full screen for this run only: `Displaymode` keeps what the next start uses, and
// the depth stays the start-up's even when `Color` has been changed since.
void MainMenu::SwitchDisplay() {
  platform::Display& display = ctx_.platform.display();
  display.SetMode(!display.IsFullScreen(), ctx_.displayBits);
}

void MainMenu::Draw() {
  platform::Plane& back = ctx_.platform.display().BackBuffer();
  back.Clear(0);
  back.Blt(0, 0, ctx_.images[kImageTitle]);
  platform::TextStyle style = ItemStyle();
  for (int32_t n = 0; n < items_.Count(); ++n) {
    const std::string& label = items_.Label(n);
    style.opaque = n == ctx_.mainMenuCursor;
    style.background = kCursorBackground;
    const platform::TextSize size = ctx_.platform.text().Measure(label, style);
    ctx_.platform.text().Draw(back, 320 - size.width / 2, kItemsTop + kItemHeight * n, label,
                              style);
  }
}

Scene RunMainMenu(GameContext& ctx) {
  MainMenu menu(ctx);
  menu.Enter();
  ScreenFrame frame(ctx);
  for (;;) {
    MenuInput in;
    if (!frame.Begin(&in)) return Scene::kMusicSelect;  // the loop ends at once after it
    if (std::optional<Scene> next = menu.Act(in)) return *next;
    menu.Draw();
    frame.End();
  }
}

}  // namespace koravi
