// The key-set screen: which PC key plays which note slot. Seven octave rows of twelve cells
// and a wheel row of four; the player walks the rows, picks a row with Space or Return and
// then presses one key per cell, left to right (Escape clears a cell, Return ends the row
// early). A key set that another cell holds too is named at the foot. The edits go back into
// the settings whenever the screen is left; there is no cancel. Driven by the keyboard alone.
//
// The table is drawn into an image of its own, redrawn only when something in it changed.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/plane.h"
#include "screens/game_context.h"

namespace koravi {

constexpr int32_t kKeySetOctaveRows = 7;  // rows 0..6: octaves 0..6
constexpr int32_t kKeySetWheelRow = 7;
constexpr int32_t kKeySetNoColumn = -1;

// Cells per row: 12 on an octave row, 4 on the wheel row, 0 for any other row.
int32_t KeySetColumnCount(int32_t row);
// The note slot a cell edits: octave row r, column c is the slot of semitone 12 r + c; the
// wheel row's columns are slots 103, 101, 106, 104 (left up, left down, right up, right
// down). -1 for a cell that does not exist.
int32_t KeySetCellSlot(int32_t row, int32_t column);
// How the help words name a cell: "octave 3 c", "octave 4 f+", "left wheel up"; "" for a
// cell that does not exist.
std::string KeySetCellName(int32_t row, int32_t column);

class KeySetScreen {
 public:
  using Table = std::array<int32_t, 128>;

  explicit KeySetScreen(GameContext& ctx) : ctx_(ctx) {}

  // Takes a working copy of the key assignment table; cursor on row 0, no column.
  void Enter();
  // One frame after a successful keyboard update; true when the screen is to be left.
  bool Act();
  void Draw();
  // Copies the working table back into the settings.
  void Leave();

  int32_t Row() const { return row_; }
  int32_t Column() const { return column_; }
  const Table& Working() const { return table_; }
  int64_t TableRedraws() const { return redraws_; }
  // "Z is also octave 3 c" after a key was set that another cell holds too; else empty.
  const std::string& Notice() const { return notice_; }

 private:
  bool ActOnRows();
  void ActOnCell();
  void RedrawTable();
  void DrawHelp();
  std::string AlsoUsedNotice(int32_t slot) const;
  void DrawCell(int32_t x, int32_t y, int32_t code, bool selected);
  void DrawHeldKeys(platform::Plane& back);

  GameContext& ctx_;
  Table table_{};
  int32_t row_ = 0;
  int32_t column_ = kKeySetNoColumn;
  platform::Plane image_;
  bool dirty_ = true;
  std::string notice_;
  int64_t redraws_ = 0;
};

}  // namespace koravi
