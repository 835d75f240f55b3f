// The key-set screen on the headless keyboard: the cells and the slots they edit (octave rows
// and the wheel row), row bounds and repeat, taking the lowest pushed key, Escape clearing a
// cell, Return ending a row early, a key held by two cells named, the edits kept on leaving,
// and what the table and its help words show.
#include "screens/key_set_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "input/key_names.h"
#include "platform/input_devices.h"
#include "screens/screen_test_support.h"
#include "screens/screen_layouts.h"
#include "screens/screens.h"

namespace koravi {
namespace {

using platform::HeadlessPlatform;
using testing::FrameScript;
using testing::PlacedText;
namespace dik = platform::dik;

constexpr uint8_t kQ = 0x10, kW = 0x11, kA = 0x1E, kZ = 0x2C, kF1 = 0x3B;

TEST(KeySetCells, OctaveCellsSkipTheGapsAndTheWheelRowHasItsFourSlots) {
  struct Case {
    int32_t row, column, slot;
  };
  const Case cases[] = {
      {0, 0, 0},  {0, 4, 4},   {0, 5, 6},   {0, 11, 12}, {1, 0, 14},  {3, 0, 42},  {3, 4, 46},
      {3, 5, 48}, {3, 11, 54}, {6, 11, 96}, {7, 0, 103}, {7, 1, 101}, {7, 2, 106}, {7, 3, 104},
      {7, 4, -1}, {0, 12, -1}, {0, -1, -1}, {8, 0, -1},  {-1, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeySetCellSlot(c.row, c.column), c.slot) << c.row << "," << c.column;
  }
  // The 84 octave cells and 4 wheel cells are 88 distinct slots, none a gap (e#, b#).
  std::set<int32_t> slots;
  for (int32_t r = 0; r <= kKeySetWheelRow; ++r) {
    for (int32_t c = 0; c < KeySetColumnCount(r); ++c) slots.insert(KeySetCellSlot(r, c));
  }
  EXPECT_EQ(slots.size(), 88u);
  for (int32_t slot : slots) {
    if (slot < 100) {
      EXPECT_NE(slot % 14, 5) << slot;   // e#
      EXPECT_NE(slot % 14, 13) << slot;  // b#
    }
  }
}

struct KeySetFixture : ::testing::Test {
  KeySetFixture() : ctx(hp.View()), text(hp.text) {
    testing::SetUpMenuDevices(ctx, hp);
    hp.view.Use(text);
  }
  HeadlessPlatform hp;
  GameContext ctx;
  PlacedText text;
};

TEST_F(KeySetFixture, WheelRowCellsEditTheWheelSlotsTheirCaptionsName) {
  FrameScript script(hp, hp.app.PumpCount() + 200);
  int64_t f = 2;
  for (int i = 0; i < 2; ++i, f += 2) script.TapAfter(f, dik::kUp);
  for (int i = 0; i < 9; ++i, f += 2) script.TapAfter(f, dik::kDown);
  script.TapAfter(f, dik::kReturn);  // selects the wheel row's first cell
  script.TapAfter(f + 2, kQ);
  script.TapAfter(f + 4, dik::kEscape);  // clears the second cell (and does not leave)
  script.TapAfter(f + 6, kW);
  script.TapAfter(f + 8, kA);  // the last wheel cell: no column afterwards
  script.TapAfter(f + 10, dik::kEscape);
  ctx.session.settings.keyAssignment[101] = 0xD0;
  EXPECT_EQ(RunKeySet(ctx), 0);
  EXPECT_FALSE(script.LimitReached());
  EXPECT_EQ(ctx.session.settings.keyAssignment[103], kQ);  // Lup
  EXPECT_EQ(ctx.session.settings.keyAssignment[101], 0);   // Ldown, was Down arrow
  EXPECT_EQ(ctx.session.settings.keyAssignment[106], kW);  // Rup: the right wheel's up slot
  EXPECT_EQ(ctx.session.settings.keyAssignment[104], kA);  // Rdown
}

// Frame-by-frame checks straight on the screen, with the keyboard updated as RunKeySet does.
struct KeySetSteps : KeySetFixture {
  KeySetSteps() : screen(ctx) {
    screen.Enter();
    Frame();  // a fresh device starts with every held count at 1
  }
  bool Frame(std::initializer_list<uint8_t> taps = {}) {
    for (uint8_t k : taps) hp.keyboard.Tap(k);
    EXPECT_EQ(ctx.services.keyboard->Update(), 0);
    return screen.Act();
  }
  KeySetScreen screen;
};

TEST_F(KeySetSteps, RowCursorMovesByTheRepeatRuleWithinZeroToSeven) {
  EXPECT_FALSE(Frame({dik::kUp}));
  EXPECT_EQ(screen.Row(), 0);
  for (int i = 0; i < 7; ++i) Frame({dik::kDown}), Frame();
  EXPECT_EQ(screen.Row(), 7);
  Frame({dik::kDown});
  EXPECT_EQ(screen.Row(), 7);
  // Held Up: one row at once, the next after 31 more frames.
  hp.keyboard.Press(dik::kUp);
  std::vector<int32_t> rows;
  for (int i = 0; i < 34; ++i) {
    Frame();
    rows.push_back(screen.Row());
  }
  hp.keyboard.Release(dik::kUp);
  EXPECT_EQ(rows[0], 6);
  EXPECT_EQ(rows[30], 6);
  EXPECT_EQ(rows[31], 5);  // held frame 32
  EXPECT_EQ(rows[33], 4);  // held frame 34
  EXPECT_EQ(screen.Column(), kKeySetNoColumn);
}

TEST_F(KeySetSteps, AnOctaveRowTakesTwelveKeysInTurnThenLetsGo) {
  Frame({dik::kDown}), Frame(), Frame({dik::kDown});  // Oct 2
  Frame({dik::kSpace});
  ASSERT_EQ(screen.Column(), 0);
  const uint8_t keys[12] = {kQ, 0x02, kW, 0x03, 0x12, 0x13, 0x05, 0x14, 0x06, 0x15, 0x07, 0x16};
  for (int32_t c = 0; c < 12; ++c) {
    EXPECT_EQ(screen.Column(), c);
    Frame({keys[c]});
    Frame();  // nothing pushed: the column waits
  }
  EXPECT_EQ(screen.Column(), kKeySetNoColumn);
  for (int32_t c = 0; c < 12; ++c) {
    EXPECT_EQ(screen.Working()[KeySetCellSlot(2, c)], keys[c]) << c;
  }
  EXPECT_EQ(screen.Working()[28 + 5], 0);  // the e# gap is never written
  EXPECT_EQ(screen.Working()[28 + 13], 0);
  EXPECT_EQ(ctx.session.settings.keyAssignment[28], 0);  // only the working copy so far
  screen.Leave();
  EXPECT_EQ(ctx.session.settings.keyAssignment[28], kQ);
}

TEST_F(KeySetSteps, TwoKeysInOneFrameTakeTheLowerCode) {
  Frame({dik::kReturn});
  Frame({kZ, kA});  // 0x2C and 0x1E
  EXPECT_EQ(screen.Working()[0], kA);
  EXPECT_EQ(screen.Column(), 1);
  Frame({dik::kEscape, kF1});  // Escape (1) is lower: the cell is cleared, nothing leaves
  EXPECT_EQ(screen.Working()[1], 0);
  EXPECT_EQ(screen.Column(), 2);
  // A held key is not pushed again: the column waits for a fresh press.
  hp.keyboard.Press(kQ);
  Frame();
  EXPECT_EQ(screen.Column(), 3);
  Frame();
  Frame();
  EXPECT_EQ(screen.Column(), 3);
  hp.keyboard.Release(kQ);
}

TEST_F(KeySetFixture, LeavingKeepsTheEditsAlsoWhenTheWindowCloses) {
  FrameScript script(hp, hp.app.PumpCount() + 100);
  testing::TapInTurn(script, {dik::kReturn, kF1});
  script.CloseAfter(8);
  EXPECT_EQ(RunKeySet(ctx), 0);
  EXPECT_EQ(ctx.session.settings.keyAssignment[0], kF1);
  EXPECT_EQ(ctx.session.settings.keyAssignment[42], 0x2C);  // the rest as it was
}

TEST_F(KeySetFixture, AFailedKeyboardReadSkipsToDrawing) {
  FrameScript script(hp, hp.app.PumpCount() + 100);
  script.After(2, [&] {
    hp.keyboard.SetFailing(true);
    hp.keyboard.Press(dik::kEscape);
  });
  script.After(6, [&] { EXPECT_GE(hp.display.PresentCount(), 4); });
  script.After(8, [&] { hp.keyboard.SetFailing(false); });
  EXPECT_EQ(RunKeySet(ctx), 0);
  EXPECT_FALSE(script.LimitReached());
  EXPECT_GE(hp.app.PumpCount(), 8);  // left only once the keyboard read again
}

TEST_F(KeySetSteps, TableShowsHeadersRowsCellsAndTheHighlight) {
  ctx.session.settings.keyAssignment[KeySetCellSlot(3, 0)] = 0x2C;  // as installed: Z
  screen.Enter();
  Frame({dik::kDown}), Frame(), Frame({dik::kDown}), Frame(), Frame({dik::kDown});
  Frame({dik::kReturn});
  Frame({dik::kEscape});  // clears Oct 3 c; the cursor moves on to c+
  ASSERT_EQ(screen.Row(), 3);
  ASSERT_EQ(screen.Column(), 1);
  text.Forget();
  screen.Draw();
  const char* headers[12] = {"  c", " c+", "  d", " d+", "  e", "  f",
                             " f+", "  g", " g+", "  a", " a+", "  b"};
  const KeySetLayout& k = kKeySetLayout;
  for (int32_t c = 0; c < 12; ++c) {
    const std::vector<std::string> at = text.At(k.CellX(c), k.headerY);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0], headers[c]);
  }
  for (int32_t r = 0; r < 7; ++r) {
    EXPECT_EQ(text.At(k.labelX, k.OctaveY(r)),
              std::vector<std::string>{"Oct " + std::to_string(r)});
  }
  EXPECT_EQ(text.At(k.labelX, k.wheelY), std::vector<std::string>{"Wheel"});
  EXPECT_EQ(text.At(k.captionX, k.wheelY),
            std::vector<std::string>{"Lup       Ldown       Rup       Rdown"});
  EXPECT_EQ(text.At(k.wheelCellX[0], k.wheelY), std::vector<std::string>{" UP"});
  EXPECT_EQ(text.At(k.wheelCellX[1], k.wheelY), std::vector<std::string>{"DWN"});
  EXPECT_EQ(text.At(k.wheelCellX[2], k.wheelY), std::vector<std::string>{"  -"});  // empty: a dash
  EXPECT_EQ(text.At(k.CellX(0), k.OctaveY(3)),
            std::vector<std::string>{"  -"});  // Oct 3 c, cleared
  EXPECT_EQ(text.At(k.CellX(1), k.OctaveY(3)), std::vector<std::string>{"  S"});  // Oct 3 c+
  // Styles: white labels and keys, blue empty cells, the selection on dark red.
  uint32_t cellColour = 0, emptyColour = 0;
  bool selectedOpaque = false, headerOpaque = false, labelOpaque = false, otherOpaque = false;
  for (const testing::DrawnText& d : text.Drawn()) {
    EXPECT_EQ(d.style.height, k.text.height);
    EXPECT_EQ(d.style.weight, k.text.weight);
    EXPECT_FALSE(d.style.shadow);
    if (d.style.opaque) {
      EXPECT_EQ(d.style.background, 0x00007Fu);
    }
    const bool selected = d.x == k.CellX(1) && d.y == k.OctaveY(3);
    const bool header = d.x == k.CellX(1) && d.y == k.headerY;
    const bool label = d.x == k.labelX && d.y == k.OctaveY(3);
    if (selected) selectedOpaque = d.style.opaque, cellColour = d.style.color;
    if (header) headerOpaque = d.style.opaque;
    if (label) labelOpaque = d.style.opaque;
    if (d.x == k.CellX(0) && d.y == k.OctaveY(3)) emptyColour = d.style.color;
    if (!selected && !header && !label) otherOpaque |= d.style.opaque;
  }
  EXPECT_TRUE(selectedOpaque);
  EXPECT_TRUE(headerOpaque);
  EXPECT_TRUE(labelOpaque);
  EXPECT_FALSE(otherOpaque);
  EXPECT_EQ(cellColour, 0xFFFFFFu);
  EXPECT_EQ(emptyColour, 0xFF0000u);  // blue as a Windows colour value
  EXPECT_TRUE(testing::KeepFrame(hp.display.BackBuffer(), "key_set_headless"));
}

// Return while a cell is lit ends the row there: the cells after it keep their keys, and
// Return itself is never stored.
TEST_F(KeySetSteps, ReturnEndsTheRowEarly) {
  ctx.session.settings.keyAssignment[KeySetCellSlot(0, 2)] = kA;
  screen.Enter();
  Frame({dik::kReturn});
  Frame({kQ});
  Frame({kW});
  ASSERT_EQ(screen.Column(), 2);
  Frame({dik::kReturn});
  EXPECT_EQ(screen.Column(), kKeySetNoColumn);
  EXPECT_EQ(screen.Row(), 0);
  EXPECT_EQ(screen.Working()[KeySetCellSlot(0, 0)], kQ);
  EXPECT_EQ(screen.Working()[KeySetCellSlot(0, 1)], kW);
  EXPECT_EQ(screen.Working()[KeySetCellSlot(0, 2)], kA);  // kept, not Return's code
  for (int32_t c = 3; c < 12; ++c) EXPECT_EQ(screen.Working()[KeySetCellSlot(0, c)], 0) << c;
  EXPECT_FALSE(Frame());  // back on the rows: a later Escape leaves
  EXPECT_TRUE(Frame({dik::kEscape}));
}

// A key that another cell holds too is named when it is set; a key of its own, an emptied
// cell or the next row clears the notice. Both cells keep the key: the player decides.
TEST_F(KeySetSteps, AKeySetTwiceNamesTheOtherCell) {
  struct Case {
    int32_t otherRow, otherColumn;
    const char* notice;
  };
  const Case cases[] = {
      {3, 0, "Z is also octave 3 c"},
      {4, 6, "Z is also octave 4 f+"},
      {kKeySetWheelRow, 1, "Z is also left wheel down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    std::fill(std::begin(ctx.session.settings.keyAssignment),
              std::end(ctx.session.settings.keyAssignment), 0);
    ctx.session.settings.keyAssignment[KeySetCellSlot(c.otherRow, c.otherColumn)] = kZ;
    screen.Enter();
    Frame({dik::kReturn});  // row 0
    Frame({kZ});
    EXPECT_EQ(screen.Notice(), c.notice);
    EXPECT_EQ(screen.Working()[KeySetCellSlot(0, 0)], kZ);
    EXPECT_EQ(screen.Working()[KeySetCellSlot(c.otherRow, c.otherColumn)], kZ);
    text.Forget();
    screen.Draw();
    bool shown = false;
    for (const testing::DrawnText& d : text.HelpWords()) shown |= d.text == c.notice;
    EXPECT_TRUE(shown);
    Frame({kQ});
    EXPECT_EQ(screen.Notice(), "");
    Frame({kZ}), Frame({dik::kEscape});
    EXPECT_EQ(screen.Notice(), "");  // an emptied cell names nothing
  }
}

// The foot says what the keys do: on the rows, and while a cell is lit.
TEST_F(KeySetSteps, HelpWordsFollowTheCursor) {
  auto helpLines = [&] {
    text.Forget();
    screen.Draw();
    std::vector<std::string> lines;
    for (const testing::DrawnText& d : text.HelpWords()) lines.push_back(d.text);
    return lines;
  };
  const std::vector<std::string> onRows = helpLines();
  ASSERT_EQ(onRows.size(), 3u);
  EXPECT_EQ(onRows[0], "KEY SET");
  EXPECT_NE(onRows[1].find("Return"), std::string::npos);
  EXPECT_NE(onRows[2].find("Escape"), std::string::npos);
  Frame({dik::kSpace});
  const std::vector<std::string> inCell = helpLines();
  ASSERT_EQ(inCell.size(), 3u);
  EXPECT_NE(inCell[1].find("Escape: empty"), std::string::npos);
  EXPECT_NE(inCell[2].find("Return: end the row"), std::string::npos);
}

TEST_F(KeySetSteps, TableIsRedrawnOnlyWhenItChanges) {
  screen.Draw();
  const int64_t first = screen.TableRedraws();
  Frame(), screen.Draw();
  Frame(), screen.Draw();
  EXPECT_EQ(screen.TableRedraws(), first);
  Frame({dik::kDown}), screen.Draw();
  EXPECT_EQ(screen.TableRedraws(), first + 1);
  EXPECT_EQ(screen.Row(), 1);
  // Tapped again at the very next poll, the key reads as held on: no move, no redraw.
  Frame({dik::kDown}), screen.Draw();
  EXPECT_EQ(screen.Row(), 1);
  EXPECT_EQ(screen.TableRedraws(), first + 1);
  Frame({dik::kReturn}), screen.Draw();
  EXPECT_EQ(screen.TableRedraws(), first + 2);
}

TEST_F(KeySetSteps, HeldKeysAreNamedAlongTheTopInCodeOrder) {
  hp.keyboard.Press(kZ);
  hp.keyboard.Press(dik::kLShift);
  hp.keyboard.Press(kQ);
  hp.keyboard.Press(0x54);  // a code with no name takes no place
  Frame();
  text.Forget();
  screen.Draw();
  EXPECT_EQ(text.At(0, 0), std::vector<std::string>{"Q"});
  const int32_t step = kKeySetLayout.heldKeyStep;
  EXPECT_EQ(text.At(step, 0), std::vector<std::string>{"lST"});
  EXPECT_EQ(text.At(2 * step, 0), std::vector<std::string>{"Z"});
  EXPECT_TRUE(text.At(3 * step, 0).empty());
  hp.keyboard.ReleaseAll();
}

}  // namespace
}  // namespace koravi
