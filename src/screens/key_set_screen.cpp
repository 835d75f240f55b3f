/*
 * Lets the player assign PC keys to note slots by walking a table of rows and cells. Edits go into
 * a working copy: Enter fills it from the settings, Act changes it and Leave writes it back, so
 * they have to run in that order. The column decides the mode: without one, keys move between
 * rows; with one, the next key pushed is stored and the column advances. Changes mark the table
 * image dirty, and Draw rebuilds it only then, lays it over the background and adds the keys held
 * right now.
 */
#include "screens/key_set_screen.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "input/key_names.h"
#include "platform/input_devices.h"
#include "platform/text.h"
#include "screens/screen_frame.h"
#include "screens/screen_help.h"
#include "screens/screen_layouts.h"
#include "screens/screens.h"
#include "script/note_slot.h"

namespace koravi {
namespace {

namespace dik = platform::dik;

// Kept without padding because KeySetCellName puts these names into sentences; the header row pads
// them through Padded3.
constexpr const char* kNoteNames[12] = {"c",  "c+", "d",  "d+", "e",  "f",
                                        "f+", "g",  "g+", "a",  "a+", "b"};
constexpr int32_t kOctaveColumns = 12;
// Under the captions Lup, Ldown, Rup, Rdown: each cell edits the slot its caption names, so a
// key set under "Rup" turns the right wheel up (slot 106) as the play reads it.
constexpr int32_t kWheelSlots[] = {kLeftWheelUp, kLeftWheelDown, kRightWheelUp, kRightWheelDown};
constexpr int32_t kWheelColumns = static_cast<int32_t>(std::size(kWheelSlots));

constexpr const KeySetLayout& kLayout = kKeySetLayout;
constexpr const char* kWheelCaption = "Lup       Ldown       Rup       Rdown";
static_assert(std::size(kLayout.wheelCellX) == std::size(kWheelSlots), "one place per wheel cell");
constexpr const char* kEmptyCell = "  -";
// Has to follow the order of kWheelSlots: the assert below compares the counts, not the order.
constexpr const char* kWheelCellNames[] = {"left wheel up", "left wheel down", "right wheel up",
                                           "right wheel down"};
static_assert(std::size(kWheelCellNames) == std::size(kWheelSlots), "one name per wheel cell");

constexpr const char* kHeading = "KEY SET";
constexpr const char* kRowsHelp = "Up/Down: pick a row   Return or Space: set its keys";
constexpr const char* kCellHelp = "Press the key for the lit cell   Escape: empty it";
constexpr const char* kEndHelp = "Return: end the row here   the rest keep their keys";
constexpr const char* kLeaveHelp = "Escape: back to the menu; the keys are kept";

platform::TextStyle TableStyle(bool highlighted, uint32_t color = kLayout.text.color) {
  platform::TextStyle style = kLayout.text;
  style.color = color;
  style.opaque = highlighted;
  style.background = kLayout.highlight;
  return style;
}

// Right-aligns short names in three characters, so "c" becomes two spaces and c, to line up with
// the cells. Longer names keep their length, up to the 15 characters the buffer holds.
std::string Padded3(const char* text) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%3s", text);
  return buffer;
}

}  // namespace

// Doubles as the bounds check of the two functions below: an unknown row has 0 columns, so every
// column in it is refused.
int32_t KeySetColumnCount(int32_t row) {
  if (row >= 0 && row < kKeySetOctaveRows) return kOctaveColumns;
  return row == kKeySetWheelRow ? kWheelColumns : 0;
}

std::string KeySetCellName(int32_t row, int32_t column) {
  if (column < 0 || column >= KeySetColumnCount(row)) return {};
  if (row == kKeySetWheelRow) return kWheelCellNames[column];
  return "octave " + std::to_string(row) + " " + kNoteNames[column];
}

int32_t KeySetCellSlot(int32_t row, int32_t column) {
  if (column < 0 || column >= KeySetColumnCount(row)) return -1;
  if (row == kKeySetWheelRow) return kWheelSlots[column];
  // Semitones count on across the rows: row 3, column 1 is 3 * 12 + 1 = 37, which is then mapped
  // to its slot.
  return SemitoneToSlot(row * kOctaveColumns + column);
}

void KeySetScreen::Enter() {
  // The copy runs to the end of the settings' table, so that table must not hold more entries than
  // the 128 of table_.
  std::copy(std::begin(ctx_.session.settings.keyAssignment),
            std::end(ctx_.session.settings.keyAssignment), table_.begin());
  row_ = 0;
  column_ = kKeySetNoColumn;
  dirty_ = true;
}

// One mode runs per frame, so the Return or Space that opens a row is not also taken as the key
// for its first cell. Only row mode can end the screen; in a cell, Escape empties it instead.
bool KeySetScreen::Act() {
  if (column_ == kKeySetNoColumn) return ActOnRows();
  ActOnCell();
  return false;
}

bool KeySetScreen::ActOnRows() {
  const KeyboardInput& kb = *ctx_.services.keyboard;
  if (kb.IsPush(dik::kEscape)) return true;
  // The cursor stops at the first and last row without wrapping, which keeps row_ within 0 to 7
  // for the cell lookups.
  if (kb.IsRepeat(dik::kUp) && row_ > 0) {
    --row_;
    dirty_ = true;
  }
  if (kb.IsRepeat(dik::kDown) && row_ < kKeySetWheelRow) {
    ++row_;
    dirty_ = true;
  }
  if (kb.IsPush(dik::kSpace) || kb.IsPush(dik::kReturn)) {
    column_ = 0;
    notice_.clear();
    dirty_ = true;
  }
  return false;
}

// Return ends the row, the cells after the lit one keeping their keys. Otherwise the lowest
// code pushed this frame fills the cell; Escape empties it.
void KeySetScreen::ActOnCell() {
  const KeyboardInput& kb = *ctx_.services.keyboard;
  // Tested ahead of the scan below, so Return ends the row and can never be assigned to a cell.
  if (kb.IsPush(dik::kReturn)) {
    column_ = kKeySetNoColumn;
    notice_.clear();
    dirty_ = true;
    return;
  }
  for (int32_t code = 0; code < InputDevice::kCodeCount; ++code) {
    if (!kb.IsPush(code)) continue;
    // This cell exists: row_ stays in range, and column_ is reset as soon as it passes the row's
    // last cell, so the lookup does not take its -1 path.
    const int32_t slot = KeySetCellSlot(row_, column_);
    // 0 stands for "no key", which DrawCell shows as a dash. Escape is turned into it and so
    // cannot be assigned either.
    table_[slot] = code == dik::kEscape ? 0 : code;
    // An emptied cell skips the search, as its 0 would match any other empty cell.
    notice_ = table_[slot] == 0 ? std::string() : AlsoUsedNotice(slot);
    // Past the last cell (11 on an octave row, 3 on the wheel row) the screen falls back to row
    // mode on the same row. The notice stays, so a clash in that last cell can still be read.
    if (++column_ >= KeySetColumnCount(row_)) column_ = kKeySetNoColumn;
    dirty_ = true;
    return;
  }
}

// "Z is also octave 3 c" when another cell holds the key just set in `slot`; else empty.
std::string KeySetScreen::AlsoUsedNotice(int32_t slot) const {
  // Stops at the first match in table order, so a key held by three cells names just one of the
  // others. The clash is only reported: both cells keep the key.
  for (int32_t r = 0; r <= kKeySetWheelRow; ++r) {
    for (int32_t c = 0; c < KeySetColumnCount(r); ++c) {
      const int32_t other = KeySetCellSlot(r, c);
      if (other != slot && table_[other] == table_[slot]) {
        return std::string(KeyName(table_[slot])) + " is also " + KeySetCellName(r, c);
      }
    }
  }
  return {};
}

void KeySetScreen::Leave() {
  std::copy(table_.begin(), table_.end(), std::begin(ctx_.session.settings.keyAssignment));
}

void KeySetScreen::DrawCell(int32_t x, int32_t y, int32_t code, bool selected) {
  platform::TextRenderer& text = ctx_.services.platform.text();
  if (code == 0) {
    text.Draw(image_, x, y, kEmptyCell, TableStyle(selected, kLayout.emptyCellColor));
  } else {
    text.Draw(image_, x, y, Padded3(KeyName(code)), TableStyle(selected));
  }
}

void KeySetScreen::RedrawTable() {
  // Created on the first redraw and reused after that. Colour 0 is the colour key, so the cleared
  // parts let the menu background show through when Draw lays the image over it.
  if (image_.Empty()) {
    image_.Create(platform::kScreenWidth, platform::kScreenHeight);
    image_.SetColorKey(0);
  }
  image_.Clear(0);
  ++redraws_;
  platform::TextRenderer& text = ctx_.services.platform.text();
  // The note captions light up for octave cells alone, as the columns mean something else on the
  // wheel row: column 2 there is Rup, not d.
  const bool octaveCell = column_ != kKeySetNoColumn && row_ < kKeySetOctaveRows;
  for (int32_t c = 0; c < kOctaveColumns; ++c) {
    text.Draw(image_, kLayout.CellX(c), kLayout.headerY, Padded3(kNoteNames[c]),
              TableStyle(octaveCell && c == column_));
  }
  for (int32_t r = 0; r < kKeySetOctaveRows; ++r) {
    const int32_t y = kLayout.OctaveY(r);
    text.Draw(image_, kLayout.labelX, y, "Oct " + std::to_string(r), TableStyle(r == row_));
    for (int32_t c = 0; c < kOctaveColumns; ++c) {
      // With no cell open column_ is -1, which equals no c, so just the row's label is lit.
      DrawCell(kLayout.CellX(c), y, table_[KeySetCellSlot(r, c)], r == row_ && c == column_);
    }
  }
  text.Draw(image_, kLayout.labelX, kLayout.wheelY, "Wheel", TableStyle(row_ == kKeySetWheelRow));
  text.Draw(image_, kLayout.captionX, kLayout.wheelY, kWheelCaption, TableStyle(false));
  for (int32_t c = 0; c < kWheelColumns; ++c) {
    DrawCell(kLayout.wheelCellX[c], kLayout.wheelY, table_[kWheelSlots[c]],
             row_ == kKeySetWheelRow && c == column_);
  }
  DrawHelp();
  dirty_ = false;
}

// What the keys do now, and the notice of a key set twice, in the foot of the table image.
void KeySetScreen::DrawHelp() {
  platform::TextRenderer& text = ctx_.services.platform.text();
  if (column_ == kKeySetNoColumn) {
    DrawHelpBlock(text, image_, kHeading, {kRowsHelp, kLeaveHelp, notice_});
  } else {
    DrawHelpBlock(text, image_, kHeading, {kCellHelp, kEndHelp, notice_});
  }
}

// Every key held at the moment, in code order, along the top edge.
void KeySetScreen::DrawHeldKeys(platform::Plane& back) {
  const KeyboardInput& kb = *ctx_.services.keyboard;
  int32_t x = 0;
  for (int32_t code = 0; code < InputDevice::kCodeCount; ++code) {
    // Nameless codes are skipped before x moves, so they leave no gap in the line.
    if (!kb.IsPress(code) || KeyName(code)[0] == '\0') continue;
    ctx_.services.platform.text().Draw(back, x, 0, KeyName(code), TableStyle(false));
    x += kLayout.heldKeyStep;
  }
}

void KeySetScreen::Draw() {
  if (dirty_) RedrawTable();
  platform::Plane& back = ctx_.services.platform.display().BackBuffer();
  back.Clear(0);
  back.Blt(0, 0, ctx_.assets.images[kImageMenuBack]);
  back.Blt(0, 0, image_);
  // Drawn straight onto the back buffer, since held keys change without setting dirty_.
  DrawHeldKeys(back);
}

int32_t RunKeySet(GameContext& ctx) {
  KeySetScreen screen(ctx);
  screen.Enter();
  ScreenFrame frame(ctx);
  while (frame.Pump()) {
    if (ctx.services.keyboard->Update() == 0 && screen.Act()) break;
    screen.Draw();
    frame.Show();
  }
  // Reached after Escape and also when Pump ends the loop, so the edits are stored either way.
  screen.Leave();
  return 0;
}

}  // namespace koravi
