/*
 * Shows the title menu and turns the player's input into the next scene to run. Enter builds the
 * item list and must come before Act, which reads the scene number stored with the item under the
 * cursor. The cursor and the notice live in the session, and Draw records the pair it painted, so
 * the loop can tell whether the picture is out of date and otherwise just idles.
 */
#include "screens/main_menu.h"

#include <iterator>

#include "platform/input_devices.h"
#include "platform/text.h"
#include "screens/screen_frame.h"
#include "screens/screen_layouts.h"
#include "screens/screens.h"

namespace koravi {
namespace {

struct ItemInfo {
  const char* label;
  Scene scene;
  bool needsSongs;
};
constexpr ItemInfo kItems[] = {
    {"START", Scene::kMusicSelect, true},    {"CHANGE PATH", Scene::kPathSelect, false},
    {"RANKING", Scene::kRanking, false},     {"OPTION", Scene::kOptions, false},
    {"KEY SET", Scene::kKeySet, false},      {"MIDI DEVICE", Scene::kMidiDevices, false},
    {"CALIBRATE", Scene::kCalibrate, false}, {"EXIT", Scene::kExit, false},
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

}  // namespace

void MainMenu::Enter() {
  items_.Clear();
  for (const ItemInfo& item : kItems) {
    if (item.needsSongs && ctx_.session.songCount <= 0) continue;
    items_.Add(item.label, SceneNumber(item.scene));
  }
  // The cursor is kept from the last visit, when the list may have been longer: it has 8 items
  // with songs and 7 without, so a kept cursor of 7 goes back to 0.
  if (ctx_.session.mainMenuCursor < 0 || ctx_.session.mainMenuCursor >= items_.Count())
    ctx_.session.mainMenuCursor = 0;
}

std::optional<Scene> MainMenu::Act(const MenuInput& in) {
  int32_t& cursor = ctx_.session.mainMenuCursor;
  // Comes before the moves, so it takes the item the cursor was on when the frame began, and it
  // wins over a cancel in the same frame.
  if (in.decide) return static_cast<Scene>(items_.Value(cursor));  // a number of kItems
  if (in.cancel) return Scene::kExit;
  if (in.up && cursor > 0) --cursor;
  if (in.down && cursor < items_.Count() - 1) ++cursor;
  if (std::optional<Scene> scene = Shortcut()) return scene;
  if (ctx_.services.keyboard->IsPush(platform::dik::kF4)) SwitchDisplay();
  const KeyboardInput& kb = *ctx_.services.keyboard;
  const bool ctrl = kb.IsPress(platform::dik::kLControl) || kb.IsPress(platform::dik::kRControl);
  const bool shift = kb.IsPress(platform::dik::kLShift) || kb.IsPress(platform::dik::kRShift);
  // Either Ctrl with either Shift will do. The test is for held keys, so this repeats while they
  // are down, with the same result each time.
  if (ctrl && shift) {
    ctx_.session.settings.kmController = false;
    ctx_.session.settings.midiInput = false;
  }
  return std::nullopt;
}

std::optional<Scene> MainMenu::Shortcut() const {
  for (const ShortcutKey& key : kShortcuts) {
    if (ctx_.services.keyboard->IsRepeat(key.code)) return key.scene;
  }
  return std::nullopt;
}

// Window <-> full screen for this run only: `Displaymode` keeps what the next start uses, and
// the depth stays the start-up's even when `Color` has been changed since.
void MainMenu::SwitchDisplay() {
  platform::Display& display = ctx_.services.platform.display();
  display.SetMode(!display.IsFullScreen(), ctx_.services.displayBits);
}

MainMenu::Shown MainMenu::Current() const {
  return Shown{ctx_.session.mainMenuCursor, ctx_.session.mainMenuNotice};
}

// shown_ is empty until the first Draw, which forces the first picture; that test also has to come
// first because the comparison dereferences it.
bool MainMenu::NeedsDraw() const { return !shown_ || !(*shown_ == Current()); }

void MainMenu::Draw() {
  shown_ = Current();
  platform::Plane& back = ctx_.services.platform.display().BackBuffer();
  back.Clear(0);
  back.Blt(0, 0, ctx_.assets.images[kImageTitle]);
  const MainMenuLayout& layout = kMainMenuLayout;
  platform::TextRenderer& text = ctx_.services.platform.text();
  platform::TextStyle style = layout.item.style;
  style.background = layout.cursorBackground;
  for (int32_t n = 0; n < items_.Count(); ++n) {
    // The background is filled in for the cursor's line alone, which is what marks it.
    style.opaque = n == ctx_.session.mainMenuCursor;
    DrawAligned(text, back, layout.itemsX, layout.itemsTop + layout.itemHeight * n, items_.Label(n),
                style, layout.item.align);
  }
  if (!ctx_.session.mainMenuNotice.empty()) {
    DrawAligned(text, back, layout.itemsX, layout.noticeY, ctx_.session.mainMenuNotice,
                layout.item.style, layout.item.align);
  }
}

Scene RunMainMenu(GameContext& ctx) {
  MainMenu menu(ctx);
  menu.Enter();
  ScreenFrame frame(ctx);
  for (;;) {
    MenuInput in;
    if (!frame.Begin(&in)) return Scene::kMusicSelect;  // the loop ends at once after it
    if (std::optional<Scene> next = menu.Act(in)) {
      ctx.session.mainMenuNotice.clear();  // said once: the visit that showed it is over
      return *next;
    }
    // NoticesChanged is asked as well, because Shown covers just the cursor and the menu's own
    // notice.
    if (menu.NeedsDraw() || frame.NoticesChanged()) {
      menu.Draw();
      frame.End();
    } else {
      frame.Idle();
    }
  }
}

}  // namespace koravi
