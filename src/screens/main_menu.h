// The main menu: the title picture with a short centred list of items, a few keyboard
// shortcuts to the device screens, F4 to switch window / full screen, and Ctrl+Shift to turn
// the KM Controller and MIDI inputs off in an emergency (a stuck device that floods the menu).
// The cursor lives in the context, so it survives between visits.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "screens/game_context.h"
#include "input/input.h"
#include "screens/menu_item_list.h"
#include "screens/screens.h"

namespace koravi {

class MainMenu {
 public:
  explicit MainMenu(GameContext& ctx) : ctx_(ctx) {}

  // Builds the items (START only with songs) and puts the cursor back on the list.
  void Enter();
  // Acts on one frame's commands (the keyboard has just been polled by ReadMenuInput).
  // Returns the next scene when the menu is left.
  std::optional<Scene> Act(const MenuInput& in);
  void Draw();
  // Whether the picture differs from the one Draw last made (or none was drawn yet).
  bool NeedsDraw() const;

  const MenuItemList& Items() const { return items_; }

 private:
  std::optional<Scene> Shortcut() const;
  void SwitchDisplay();

  // What the last Draw showed that can change while the menu runs.
  struct Shown {
    int32_t cursor;
    std::string notice;
    bool operator==(const Shown& o) const { return cursor == o.cursor && notice == o.notice; }
  };
  Shown Current() const;

  GameContext& ctx_;
  MenuItemList items_;
  std::optional<Shown> shown_;
};

}  // namespace koravi
