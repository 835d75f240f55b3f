// The music select on the headless platform: the cursor's wrap-around, Decide and Cancel,
// the play options and the status line, the sorts from the keypad, when the plates are
// rendered, what the list and the panel show (the record's best play, the clear mark, the
// level bar, a title too wide for the panel) and the comment animation on a virtual clock.
#include "screens/music_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "input/keyboard_input.h"
#include "platform/input_devices.h"
#include "screens/screen_layouts.h"
#include "screens/screen_test_support.h"
#include "screens/screen_frame.h"
#include "screens/screens.h"
#include "screens/song_records.h"
#include "songs/song_table.h"

namespace koravi {
namespace {

using platform::HeadlessPlatform;
using platform::Rgb;
using testing::FrameScript;
using testing::RecordingText;
namespace dik = platform::dik;

constexpr uint8_t kPad1 = 0x4F, kPad5 = 0x4C, kPad7 = 0x47, kKeyS = 0x1F, kKeyH = 0x23;

// Text whose every byte is one pixel wide and drawn as a filled box, so that widths and edges
// can be set to the pixel.
class PixelText final : public platform::TextRenderer {
 public:
  void Draw(platform::Plane& dst, int32_t x, int32_t y, std::string_view s,
            const platform::TextStyle& style) override {
    const platform::TextSize size = Measure(s, style);
    if (style.opaque)
      dst.FillRect({x, y, x + size.width, y + size.height},
                   platform::RgbFromColorref(style.background));
    dst.FillRect({x, y, x + size.width, y + size.height}, platform::RgbFromColorref(style.color));
  }
  platform::TextSize Measure(std::string_view s, const platform::TextStyle& style) override {
    return {static_cast<int32_t>(s.size()), style.height};
  }
};

MenuInput Command(bool MenuInput::*field) {
  MenuInput in;
  in.*field = true;
  return in;
}

struct SelectFixture : ::testing::Test {
  SelectFixture() : ctx(hp.View()), recording(hp.text) {
    hp.view.Use(recording);
    testing::SetUpMenuDevices(ctx, hp);
  }
  SongEntry& AddSong(const std::string& title, int32_t level = 1) {
    auto song = std::make_unique<SongEntry>();
    song->title = title;
    song->playlevel = level;
    song->genre = "genre of " + title;
    song->artist = "artist of " + title;
    song->comment = "comment of " + title;
    song->folder = "songs\\" + title + "\\";
    song->fileName = title + ".pms";
    SongEntry& e = *song;
    ctx.session.songs.entries[ctx.session.songCount++] = std::move(song);
    return e;
  }
  void AddSongs(int32_t n) {
    for (int32_t i = 0; i < n; ++i) AddSong("song" + std::to_string(i));
  }
  std::string TitleAt(int32_t index) const { return ctx.session.songs.entries[index]->title; }
  // Taps a key so that the screen's next Act sees its push (a poll first lets go of the
  // previous tap).
  void Push(uint8_t code) {
    ctx.services.keyboard->Update();
    hp.keyboard.Tap(code);
    ctx.services.keyboard->Update();
  }
  void Poll() { ctx.services.keyboard->Update(); }
  // Slot 6 with one colour per piece, to see which piece went where.
  void PaintSelectParts() {
    platform::Plane& parts = ctx.assets.images[kImageSelectObject];
    const MusicSelectLayout& at = kMusicSelectLayout;
    parts.Create(416, 336);
    parts.FillRect(at.panelPiece, kPanel);
    parts.FillRect(at.clearedMark, kCleared);
    parts.FillRect(at.newMark, kNew);
    parts.FillRect({at.levelBarX, at.levelBarY, at.levelBarX + at.levelStep * at.levelSteps,
                    at.levelBarY + at.levelStep},
                   kBar);
    parts.FillRect(at.levelFrame, kFrame);
    parts.SetColorKey(0);
  }
  static constexpr uint32_t kPanel = Rgb(200, 200, 250), kCleared = Rgb(250, 200, 0),
                            kNew = Rgb(250, 0, 150), kBar = Rgb(0, 220, 0),
                            kFrame = Rgb(90, 90, 160);

  HeadlessPlatform hp;
  GameContext ctx;
  RecordingText recording;
  SessionSongRecords records;
};

TEST_F(SelectFixture, CursorWrapsAtBothEndsOfTheList) {
  struct Case {
    int32_t songs, from;
    bool MenuInput::*move;
    int32_t to;
  };
  const Case cases[] = {
      {5, 0, &MenuInput::up, 4},           {5, 4, &MenuInput::down, 0},
      {5, 2, &MenuInput::down, 3},         {5, 3, &MenuInput::pageDown, 0},
      {5, 2, &MenuInput::pageUp, 4},       {30, 0, &MenuInput::pageDown, 10},
      {30, 25, &MenuInput::pageDown, 0},   {30, 9, &MenuInput::pageUp, 29},
      {30, 10, &MenuInput::pageUp, 0},     {1, 0, &MenuInput::down, 0},
      {1, 0, &MenuInput::up, 0},           {512, 511, &MenuInput::down, 0},
      {512, 505, &MenuInput::pageDown, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.songs << " songs, from " << c.from);
    ctx.session.songs.Clear();
    ctx.session.songCount = 0;
    AddSongs(c.songs);
    ctx.session.musicSelectCursor = c.from;
    MusicSelect select(ctx, records);
    select.Enter();
    EXPECT_FALSE(select.Act(Command(c.move)).has_value());
    EXPECT_EQ(select.Cursor(), c.to);
  }
}

// Decide in the frame of a move chooses where the cursor lands after wrapping.
TEST_F(SelectFixture, DecideChoosesTheSongTheCursorLandsOn) {
  AddSongs(4);
  ctx.session.musicSelectCursor = 0;
  MusicSelect select(ctx, records);
  select.Enter();
  MenuInput in;
  in.up = true;
  in.decide = true;
  EXPECT_EQ(select.Act(in), 3);
  EXPECT_EQ(select.Act(Command(&MenuInput::cancel)), -1);
}

TEST_F(SelectFixture, ScreenReturnsTheChoiceAndKeepsTheCursor) {
  AddSongs(6);
  ctx.session.settings.midiInput = 0;
  FrameScript script(hp);
  script.TapAfter(3, dik::kUp);
  script.TapAfter(5, dik::kUp);
  script.TapAfter(7, dik::kReturn);
  EXPECT_EQ(RunMusicSelect(ctx, records).value_or(-1), 4);
  EXPECT_EQ(ctx.session.settings.midiInput, 1);  // switched on by every visit
  FrameScript again(hp, hp.app.PumpCount() + 100);
  again.TapAfter(3, dik::kDown);
  again.TapAfter(5, dik::kReturn);
  EXPECT_EQ(RunMusicSelect(ctx, records).value_or(-1), 5);  // the cursor was kept
  FrameScript cancel(hp, hp.app.PumpCount() + 100);
  cancel.TapAfter(3, dik::kEscape);
  EXPECT_EQ(RunMusicSelect(ctx, records).value_or(-1), -1);
  FrameScript closing(hp, hp.app.PumpCount() + 100);
  closing.CloseAfter(3);
  EXPECT_EQ(RunMusicSelect(ctx, records).value_or(-1), -1);
}

TEST_F(SelectFixture, EmptyListOrShorterListIsHandled) {
  const int64_t pumps = hp.app.PumpCount();
  EXPECT_EQ(RunMusicSelect(ctx, records).value_or(-1), -1);  // nothing to choose
  EXPECT_EQ(hp.app.PumpCount(), pumps);
  AddSongs(3);
  ctx.session.musicSelectCursor = 7;  // left from a longer list
  FrameScript script(hp);
  script.TapAfter(3, dik::kReturn);
  EXPECT_EQ(RunMusicSelect(ctx, records).value_or(-1), 0);
}

TEST_F(SelectFixture, PlayOptionsCycleAndShowOnTheStatusLine) {
  AddSongs(2);
  MusicSelect select(ctx, records);
  select.Enter();
  PlayRequest& request = ctx.session.playRequest;
  struct Step {
    const char* what;
    MenuInput in;
    uint8_t key;  // 0: none
    int32_t speed, hidden, silent;
    std::vector<std::string> status;
  };
  const Step steps[] = {
      {"start", {}, 0, 1, 0, 0, {}},
      {"Func1", Command(&MenuInput::func1), 0, 2, 0, 0, {"x2 speed"}},
      {"S", {}, kKeyS, 3, 0, 0, {"x3 speed"}},
      {"S", {}, kKeyS, 4, 0, 0, {"x4 speed"}},
      {"x4 wraps", {}, kKeyS, 0, 0, 0, {"x0.5 speed"}},
      {"back to x1", Command(&MenuInput::func1), 0, 1, 0, 0, {}},
      {"Func2", Command(&MenuInput::func2), 0, 1, 1, 0, {"hidden"}},
      {"H", {}, kKeyH, 1, 0, 0, {}},
      {"Func3", Command(&MenuInput::func3), 0, 1, 0, 1, {"silent"}},
      {"H and Func1", Command(&MenuInput::func1), kKeyH, 2, 1, 1, {"x2 speed", "hidden", "silent"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.key) {
      Push(s.key);
    } else {
      Poll();
    }
    select.Act(s.in);
    EXPECT_EQ(request.speedIndex, s.speed);
    EXPECT_EQ(request.hidden, s.hidden);
    EXPECT_EQ(request.silent, s.silent);
    recording.Forget();
    select.Draw();
    for (const char* text :
         {"x0.5 speed", "x2 speed", "x3 speed", "x4 speed", "hidden", "silent"}) {
      bool expected = false;
      for (const std::string& t : s.status) expected = expected || t == text;
      EXPECT_EQ(recording.Saw(text), expected) << text;
    }
  }
}

// One line says the screen's keys, in the help words' colour, between the coverage line and
// the status line and left of the list.
TEST_F(SelectFixture, KeysLineSitsBetweenTheCoverageAndTheStatusLine) {
  AddSongs(2);
  testing::PlacedText placed(hp.text);
  hp.view.Use(placed);
  MusicSelect select(ctx, records);
  select.Enter();
  select.Draw();
  const std::vector<testing::DrawnText> help = placed.HelpWords();
  ASSERT_EQ(help.size(), 1u);
  const testing::DrawnText& keys = help[0];
  for (const char* part : {"Return: open", "Esc: back", "S: speed", "H: hidden", "1-7: sort"})
    EXPECT_NE(keys.text.find(part), std::string::npos) << part;
  const MusicSelectLayout& L = kMusicSelectLayout;
  EXPECT_GE(keys.x, 0);
  EXPECT_LE(keys.x + hp.text.Measure(keys.text, keys.style).width, L.listX);
  EXPECT_GE(keys.y, L.coverageY + L.coverage.height);
  EXPECT_LE(keys.y + keys.style.height, kStatusLineLayout.y);
  hp.view.Use(recording);
}

TEST_F(SelectFixture, KeypadSortsKeepTheCursorIndexAndRedrawThePanel) {
  AddSong("delta", 4);
  AddSong("alpha", 1);
  AddSong("charlie", 9);
  AddSong("bravo", 2);
  ctx.session.musicSelectCursor = 1;
  MusicSelect select(ctx, records);
  select.Enter();
  Poll();
  select.Act({});
  select.Draw();
  EXPECT_EQ(select.PlateRenders(), 1);
  EXPECT_TRUE(recording.Saw("genre of alpha"));

  Push(kPad1);  // by title
  select.Act({});
  recording.Forget();
  select.Draw();
  EXPECT_EQ(select.Cursor(), 1);
  EXPECT_EQ(TitleAt(1), "bravo");  // another song is under the same index
  EXPECT_EQ(select.PlateRenders(), 2);
  EXPECT_TRUE(recording.Saw("genre of bravo"));

  Push(kPad5);  // by level
  select.Act({});
  select.Draw();
  EXPECT_EQ(select.PlateRenders(), 3);
  std::vector<std::string> titles;
  for (int32_t i = 0; i < 4; ++i) titles.push_back(TitleAt(i));
  EXPECT_EQ(titles, (std::vector<std::string>{"alpha", "bravo", "delta", "charlie"}));

  Push(kPad7);  // by file name
  select.Act({});
  EXPECT_EQ(TitleAt(0), "alpha");
  Poll();  // nothing pushed: nothing is rendered again
  select.Act({});
  select.Draw();
  select.Draw();
  EXPECT_EQ(select.PlateRenders(), 4);
}

// A keypad sort is remembered in the settings and named on the status line; the next visit
// (a list scanned anew, in the order it was found) is sorted by it again.
TEST_F(SelectFixture, SortInForceIsShownAndAppliedAgainOnTheNextVisit) {
  AddSong("delta", 4);
  AddSong("alpha", 1);
  AddSong("charlie", 9);
  {
    MusicSelect select(ctx, records);
    select.Enter();
    Poll();
    select.Act({});
    recording.Forget();
    select.Draw();
    EXPECT_TRUE(recording.Saw("Sort: none"));
    EXPECT_EQ(TitleAt(0), "delta");
    Push(kPad1);
    select.Act({});
    recording.Forget();
    select.Draw();
    EXPECT_EQ(ctx.session.settings.sort, SongListSort::kTitle);
    EXPECT_TRUE(recording.Saw("Sort: title"));
    EXPECT_FALSE(recording.Saw("Sort: none"));
  }
  std::swap(ctx.session.songs.entries[0], ctx.session.songs.entries[2]);  // as a new scan
  ctx.session.settings.sort = SongListSort::kPlaylevel;
  MusicSelect again(ctx, records);
  again.Enter();
  std::vector<std::string> titles;
  for (int32_t i = 0; i < 3; ++i) titles.push_back(TitleAt(i));
  EXPECT_EQ(titles, (std::vector<std::string>{"alpha", "delta", "charlie"}));
  recording.Forget();
  again.Draw();
  EXPECT_TRUE(recording.Saw("Sort: level"));
}

// Equal keys end where the comb sort's gaps put them, not in their old order.
TEST_F(SelectFixture, SortIsNotStable) {
  AddSong("A", 1);
  AddSong("B", 1);
  AddSong("C", 0);
  AddSong("D", 0);
  MusicSelect select(ctx, records);
  select.Enter();
  Push(kPad5);
  select.Act({});
  std::vector<std::string> titles;
  for (int32_t i = 0; i < 4; ++i) titles.push_back(TitleAt(i));
  EXPECT_EQ(titles, (std::vector<std::string>{"D", "C", "B", "A"}));
}

TEST_F(SelectFixture, PlatesAreRenderedOnlyWhenTheSongChanges) {
  AddSongs(5);
  MusicSelect select(ctx, records);
  select.Enter();
  for (int i = 0; i < 3; ++i) {
    Poll();
    select.Act({});
    select.Draw();
  }
  EXPECT_EQ(select.PlateRenders(), 1);
  select.Act(Command(&MenuInput::down));
  select.Draw();
  select.Draw();
  EXPECT_EQ(select.PlateRenders(), 2);
}

// The cursor's song sits on row 14 with a red box; the rows above and below show the songs
// around it, and only those.
TEST_F(SelectFixture, ListShowsTheSongsAroundTheCursor) {
  AddSongs(40);
  ctx.session.musicSelectCursor = 20;
  MusicSelect select(ctx, records);
  select.Enter();
  select.Draw();
  for (int32_t i = 0; i < 40; ++i) {
    EXPECT_EQ(recording.Saw("song" + std::to_string(i)), i >= 6 && i <= 31) << i;
  }
  const platform::Plane& back = hp.display.BackBuffer();
  const MusicSelectLayout& at = kMusicSelectLayout;
  const int32_t cursorTop = at.listY + at.rowHeight * at.cursorRow;
  EXPECT_EQ(back.Pixel(at.listX, cursorTop), Rgb(192, 0, 0));                 // the box's corner
  EXPECT_NE(back.Pixel(at.listX, cursorTop - at.rowHeight), Rgb(192, 0, 0));  // the row above

  ctx.session.musicSelectCursor = 0;
  recording.Forget();
  select.Draw();
  for (int32_t i = 0; i < 40; ++i) {
    EXPECT_EQ(recording.Saw("song" + std::to_string(i)), i <= 11) << i;
  }
}

TEST_F(SelectFixture, PanelShowsTheSongAndItsBestPlay) {
  AddSongs(12);
  SongEntry& song = *ctx.session.songs.entries[2];
  ctx.session.musicSelectCursor = 2;
  struct Case {
    const char* what;
    bool hasRecord;
    SongRecordCounts counts;
    bool showsBest;
  };
  const Case cases[] = {
      {"no record", false, {}, false},
      {"record without a score", true, {3, 0, 0, 0, 9, 0}, false},
      {"best play", true, {5, 2, 412, 37, 5, 948120}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionSongRecords book;
    if (c.hasRecord) book.Put(song.title, song.fileName, c.counts);
    MusicSelect select(ctx, book);
    select.Enter();
    recording.Forget();
    select.Draw();
    EXPECT_TRUE(recording.Saw("Track:003/012"));
    EXPECT_TRUE(recording.Saw("genre of song2"));
    EXPECT_TRUE(recording.Saw("artist of song2"));
    EXPECT_TRUE(recording.Saw("songs/song2/song2.pms"));  // drawn with "/", never a yen sign
    EXPECT_FALSE(recording.Saw("songs\\song2\\song2.pms"));
    EXPECT_TRUE(recording.Saw("song2"));
    EXPECT_TRUE(recording.Saw("comment of song2"));
    EXPECT_EQ(recording.Saw(" 948120"), c.showsBest);
    EXPECT_EQ(recording.Saw("412 - 37 - 5"), c.showsBest);
  }
}

TEST_F(SelectFixture, ClearMarkFollowsTheRecord) {
  PaintSelectParts();
  SongEntry& song = AddSong("tune");
  struct Case {
    const char* what;
    bool hasRecord;
    int32_t clearCount;
    uint32_t mark;
  };
  const Case cases[] = {
      {"never opened", false, 0, kNew},
      {"opened, never cleared", true, 0, kPanel},
      {"cleared", true, 1, kCleared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionSongRecords book;
    SongRecordCounts counts;
    counts.playCount = 4;
    counts.clearCount = c.clearCount;
    if (c.hasRecord) book.Put(song.title, song.fileName, counts);
    MusicSelect select(ctx, book);
    select.Enter();
    select.Draw();
    const platform::Plane& back = hp.display.BackBuffer();
    const MusicSelectLayout& at = kMusicSelectLayout;
    EXPECT_EQ(back.Pixel(at.markX + 22, at.markY + 30), c.mark);  // inside the 44 x 40 mark
    EXPECT_EQ(back.Pixel(at.markX - 1, at.markY + 30), kPanel);   // left of it: the panel
  }
}

TEST_F(SelectFixture, LevelBarShowsUpToEightSteps) {
  PaintSelectParts();
  SongEntry& song = AddSong("tune");
  struct Case {
    int32_t level, steps;
  };
  const Case cases[] = {{1, 1}, {3, 3}, {8, 8}, {12, 8}, {0, 0}, {-2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    song.playlevel = c.level;
    MusicSelect select(ctx, records);
    select.Enter();
    select.Draw();
    const platform::Plane& back = hp.display.BackBuffer();
    const MusicSelectLayout& at = kMusicSelectLayout;
    const int32_t y = at.levelBarToY + at.levelStep / 2;
    if (c.steps > 0) {
      EXPECT_EQ(back.Pixel(at.levelBarToX + at.levelStep * c.steps - 1, y), kBar);
    }
    // Past the bar: the level frame (192 wide from x 32), or the panel beyond it.
    const int32_t past = at.levelBarToX + at.levelStep * c.steps;
    EXPECT_EQ(back.Pixel(past, y), past < at.levelFrameX + at.levelFrame.Width() ? kFrame : kPanel);
  }
}

// A title narrower than the panel is centred on it; a wider one shows its first 320 pixels.
TEST_F(SelectFixture, TitleIsCentredOrCutToThePanel) {
  PixelText pixels;
  hp.view.Use(pixels);
  PaintSelectParts();
  SongEntry& song = AddSong("x");
  constexpr uint32_t kInk = Rgb(0, 0, 16);  // Windows colour 0x100000
  const MusicSelectLayout& at = kMusicSelectLayout;
  const int32_t kRow = at.infoY + at.titleY + 4;
  struct Case {
    int32_t width;
    uint32_t atPanelLeft, atFirstColumn;  // back pixels at panel x 0 and x 1
  };
  const Case cases[] = {{319, kPanel, kInk}, {320, kInk, kInk}, {500, kInk, kInk}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    song.title = std::string(c.width, 't');
    MusicSelect select(ctx, records);
    select.Enter();
    select.Draw();
    const platform::Plane& back = hp.display.BackBuffer();
    EXPECT_EQ(back.Pixel(at.infoX, kRow), c.atPanelLeft);
    EXPECT_EQ(back.Pixel(at.infoX + 1, kRow), c.atFirstColumn);
    EXPECT_EQ(back.Pixel(at.infoX + 319, kRow), kInk);
    EXPECT_NE(back.Pixel(at.infoX + 320, kRow), kInk);  // nothing past the panel
  }
}

// The comment plate's pixels say which column and row they come from.
platform::Plane ColumnPlate(int32_t width) {
  platform::Plane plate;
  plate.Create(width, 24);
  for (int32_t y = 0; y < 24; ++y) {
    for (int32_t x = 0; x < width; ++x) plate.SetPixel(x, y, ((y + 1) << 12) | (x + 1));
  }
  plate.SetColorKey(0);
  return plate;
}
int32_t ColumnAt(const platform::Plane& back, int32_t x, int32_t y) {
  return static_cast<int32_t>(back.Pixel(x, y) & 0xFFF) - 1;
}
int32_t RowAt(const platform::Plane& back, int32_t x, int32_t y) {
  return static_cast<int32_t>(back.Pixel(x, y) >> 12) - 1;
}

TEST_F(SelectFixture, CommentAnimationHoldsScrollsHoldsAndRollsBack) {
  platform::VirtualClock clock;
  CommentAnimation animation(clock);
  const platform::Plane plate = ColumnPlate(400);  // 80 columns past the line
  platform::Plane back;
  back.Create(640, 480);
  struct Step {
    int64_t advance;  // ms before this frame
    int32_t phaseAfter;
    int32_t firstColumn;  // at x 16, y 368 (row 0 in the hold and scroll phases)
  };
  const Step steps[] = {
      {0, 1, 0},     {1000, 1, 0},  // held until the timer exceeds 1000
      {1, 2, 0},                    // the frame that moves to scrolling still shows the start
      {500, 2, 20},  {1000, 2, 60}, {475, 2, 79},  // 40 pixels a second
      {25, 2, 80},                                 // at the end, not yet past it
      {25, 3, 80},                                 // past the end: held at the end
      {1000, 3, 80}, {1, 0, 80},
  };
  animation.Restart();
  for (const Step& s : steps) {
    clock.Advance(s.advance);
    back.Clear(0);
    animation.Draw(back, plate, 16, 368);
    EXPECT_EQ(animation.Phase(), s.phaseAfter) << "after " << clock.NowMs();
    EXPECT_EQ(ColumnAt(back, 16, 368), s.firstColumn) << "after " << clock.NowMs();
    EXPECT_EQ(ColumnAt(back, 16 + 319, 368), s.firstColumn + 319);
  }
  // Rolling back: after 500 ms, the end's rows 12..23 stand at y 368.. and the start's rows
  // 0..11 below them.
  clock.Advance(500);
  back.Clear(0);
  animation.Draw(back, plate, 16, 368);
  EXPECT_EQ(animation.Phase(), 0);
  EXPECT_EQ(ColumnAt(back, 16, 368), 80);
  EXPECT_EQ(RowAt(back, 16, 368), 12);
  EXPECT_EQ(RowAt(back, 16, 368 + 11), 23);
  EXPECT_EQ(ColumnAt(back, 16, 368 + 12), 0);
  EXPECT_EQ(RowAt(back, 16, 368 + 12), 0);
  EXPECT_EQ(RowAt(back, 16, 368 + 23), 11);
  clock.Advance(501);
  animation.Draw(back, plate, 16, 368);
  EXPECT_EQ(animation.Phase(), 1);
  back.Clear(0);
  animation.Draw(back, plate, 16, 368);
  EXPECT_EQ(ColumnAt(back, 16, 368), 0);
  EXPECT_EQ(RowAt(back, 16, 368), 0);
}

TEST_F(SelectFixture, CommentNarrowerThanTheLineStandsStill) {
  platform::VirtualClock clock;
  CommentAnimation animation(clock);
  for (int32_t width : {1, 200, 319}) {
    SCOPED_TRACE(width);
    const platform::Plane plate = ColumnPlate(width);
    platform::Plane back;
    back.Create(640, 480);
    animation.Restart();
    for (int i = 0; i < 5; ++i) {
      clock.Advance(900);
      back.Clear(0);
      animation.Draw(back, plate, 16, 368);
      EXPECT_EQ(animation.Phase(), 1);
      EXPECT_EQ(ColumnAt(back, 16, 368), 0);
      EXPECT_EQ(ColumnAt(back, 16 + width - 1, 368), width - 1);
      EXPECT_EQ(back.Pixel(16 + width, 368), 0u);
    }
  }
  // 320 pixels do animate: the end is the start, yet the phases run.
  const platform::Plane plate = ColumnPlate(320);
  platform::Plane back;
  back.Create(640, 480);
  animation.Restart();
  clock.Advance(1001);
  animation.Draw(back, plate, 16, 368);
  EXPECT_EQ(animation.Phase(), 2);
}

// A screen that draws the comment only when it says its picture changes shows, at every
// millisecond, what a screen drawing it every millisecond shows: through holds, scroll and
// roll, for comments that reach one pixel, some and many pixels past the line, and one that
// stands still. And it does sleep: far fewer draws than milliseconds.
TEST_F(SelectFixture, CommentNamesWhenItsPictureNextChanges) {
  constexpr int32_t kX = 16, kY = 368;
  constexpr int64_t kRunMs = 12000;  // two cycles and more of the widest plate
  for (int32_t width : {200, 320, 321, 400, 700}) {
    SCOPED_TRACE(width);
    const platform::Plane plate = ColumnPlate(width);
    platform::VirtualClock everyClock, hintedClock;
    CommentAnimation every(everyClock), hinted(hintedClock);
    platform::Plane everyBack, hintedBack;
    everyBack.Create(640, 480);
    hintedBack.Create(640, 480);
    every.Restart();
    hinted.Restart();
    int64_t nextDraw = 0, draws = 0;
    for (int64_t t = 0; t < kRunMs; ++t) {
      everyClock.Set(t);
      hintedClock.Set(t);
      everyBack.Clear(0);
      every.Draw(everyBack, plate, kX, kY);
      if (t == nextDraw) {
        hintedBack.Clear(0);
        hinted.Draw(hintedBack, plate, kX, kY);
        ++draws;
        const int64_t until = hinted.MsUntilChange(plate);
        ASSERT_GT(until, 0) << "at " << t << ": a change due right after the draw";
        nextDraw = until == ScreenFrame::kNoChange ? kRunMs : t + until;
      }
      for (int32_t y = kY; y < kY + CommentAnimation::kHeight; ++y) {
        for (int32_t x = kX; x < kX + CommentAnimation::kWidth; ++x) {
          ASSERT_EQ(hintedBack.Pixel(x, y), everyBack.Pixel(x, y))
              << "at " << t << " ms, pixel " << x << "," << y;
        }
      }
    }
    EXPECT_LT(draws, kRunMs / 20);
  }
}

// Left alone, the music select sleeps between the steps of its comment and presents each
// step at the millisecond it falls due: the start held a second, a frame for each pixel of the
// scroll (40 a second), the end held a second, a frame for each row of the roll (24 within a
// second). The frames that only change the phase (and look the same) are not presented.
TEST_F(SelectFixture, AnIdleMusicSelectPresentsEachStepOfItsCommentOnTime) {
  AddSong("a").comment = std::string(30, 'c');  // 360 pixels: 40 past the line
  constexpr int64_t kEndMs = 4100;
  hp.app.SetWaitHook([&](int32_t ms) {
    hp.clock.Advance(ms);  // nothing came
    if (hp.clock.NowMs() >= kEndMs) hp.app.RequestQuit();
  });
  std::vector<int64_t> presentedAt;
  hp.display.SetPresentHook([&] { presentedAt.push_back(hp.clock.NowMs()); });
  EXPECT_FALSE(RunMusicSelect(ctx, records));  // the window closed
  hp.display.SetPresentHook(nullptr);
  hp.app.SetWaitHook(nullptr);
  constexpr int64_t kScrollFrom = 1001, kEndHeldFrom = kScrollFrom + 41 * 25,
                    kRollFrom = kEndHeldFrom + 1001;
  std::vector<int64_t> expected = {0};
  for (int64_t px = 1; px <= 40; ++px) expected.push_back(kScrollFrom + px * 25);
  for (int64_t row = 1; row <= CommentAnimation::kHeight; ++row)
    expected.push_back(kRollFrom + (row * 1000 + 23) / 24);
  EXPECT_EQ(presentedAt, expected);
}

// Between the comment's steps the music select draws only the comment's line, over the
// frame the back buffer still holds: every frame it presents is, pixel for pixel, the frame
// the same screen draws whole at that millisecond (drawn whole every millisecond, in a
// context of its own), over a background with detail under the line, keyed as the game's are.
TEST_F(SelectFixture, OnlyTheCommentsLineDrawnGivesTheWholeFramesPixels) {
  const auto paint = [](GameContext& c) {
    platform::Plane& image = c.assets.images[kImageSelectBack];
    image.Create(640, 480);
    for (int32_t y = 0; y < 480; ++y) {
      for (int32_t x = 0; x < 640; ++x)
        image.SetPixel(x, y, (x * 7 + y * 13) % 5 == 0 ? 0 : Rgb(x % 256, y % 256, 90));
    }
    image.SetColorKey(0);
    auto song = std::make_unique<SongEntry>();
    song->title = "a";
    song->comment = std::string(30, 'c');  // 40 pixels past the line
    c.session.songs.entries[c.session.songCount++] = std::move(song);
  };
  paint(ctx);
  HeadlessPlatform wholeHp;
  GameContext whole(wholeHp.View());
  testing::SetUpMenuDevices(whole, wholeHp);
  paint(whole);
  SessionSongRecords wholeRecords;
  MusicSelect reference(whole, wholeRecords);
  reference.Enter();
  int64_t drawnTo = -1;
  constexpr int64_t kEndMs = 4200;  // a whole cycle: hold, scroll, hold, roll
  hp.app.SetWaitHook([&](int32_t ms) {
    hp.clock.Advance(ms);
    if (hp.clock.NowMs() >= kEndMs) hp.app.RequestQuit();
  });
  int64_t presents = 0, unlike = 0;
  hp.display.SetPresentHook([&] {
    while (drawnTo < hp.clock.NowMs()) {
      wholeHp.clock.Set(++drawnTo);
      reference.Draw();
    }
    const platform::Plane& shown = hp.display.LastFrame();
    const platform::Plane& expected = wholeHp.display.BackBuffer();
    ++presents;
    if (!std::equal(shown.Pixels(), shown.Pixels() + 640 * 480, expected.Pixels())) ++unlike;
  });
  EXPECT_FALSE(RunMusicSelect(ctx, records));  // the window closed
  hp.display.SetPresentHook(nullptr);
  hp.app.SetWaitHook(nullptr);
  EXPECT_EQ(unlike, 0) << "of " << presents << " frames presented";
  EXPECT_GT(presents, 40 + CommentAnimation::kHeight);
}

// Moving to another song starts its comment from the beginning.
TEST_F(SelectFixture, AnotherSongRestartsTheComment) {
  AddSong("a").comment = std::string(60, 'c');  // 720 pixels in the headless font
  AddSong("b").comment = std::string(60, 'd');
  MusicSelect select(ctx, records);
  select.Enter();
  select.Draw();
  hp.clock.Advance(1001);
  select.Draw();
  EXPECT_EQ(select.Comment().Phase(), 2);
  select.Act(Command(&MenuInput::down));
  select.Draw();
  EXPECT_EQ(select.Comment().Phase(), 1);
}

// A scan that found more songs than the list holds: the music select says the list is full
// and how many songs were left out; a list that holds every song says nothing of it.
TEST_F(SelectFixture, AFullListSaysHowManySongsWereLeftOut) {
  AddSongs(3);
  const std::string notice = "The song list is full: 7 more songs are not listed";
  for (const int32_t leftOut : {7, 0}) {
    SCOPED_TRACE(leftOut);
    ctx.session.songs.leftOut = leftOut;
    MusicSelect select(ctx, records);
    select.Enter();
    recording.Forget();
    select.Draw();
    EXPECT_EQ(recording.Saw(notice), leftOut == 7);
  }
}

}  // namespace
}  // namespace koravi

namespace koravi {
namespace {

// The coverage line of the song under the cursor, from the song's own chips; each song is
// compiled once however often the cursor comes back to it.
TEST_F(SelectFixture, CoverageLineOfTheSongUnderTheCursor) {
  testing::ScopedWorkFolder folder("select_coverage");
  const char* const scripts[][2] = {
      {"in", "#title In\n#start\nm1 o3 l4 c d >e f\n#\n"},
      {"out", "#title Out\n#start\nm1 o3 l4 c o5 d\n#\n"},
  };
  for (const auto& [name, script] : scripts) {
    std::filesystem::create_directories(std::string("songs/") + name);
    std::ofstream(std::string("songs/") + name + "/" + name + ".pms") << script;
    AddSong(name);
  }
  MusicSelect select(ctx, records);
  select.Enter();
  select.Draw();
  EXPECT_EQ(select.CoverageLine(), "Every chip is on your keys (PC keyboard)");
  EXPECT_TRUE(recording.Saw("Every chip is on your keys (PC keyboard)"));
  select.Act(Command(&MenuInput::down));
  select.Draw();
  EXPECT_EQ(select.CoverageLine(), "Octave 5 has no keys: KEY SET, MIDI keyboard, Auto Shift");
  ctx.session.settings.autoShift = 1;
  select.Act(Command(&MenuInput::up));
  select.Draw();
  select.Act(Command(&MenuInput::down));
  select.Draw();
  EXPECT_EQ(select.CoverageLine(), "Every chip is on your keys (PC keyboard, Auto Shift)");
  EXPECT_EQ(select.CoverageCompiles(), 2);
}

// A title, artist or path too long for its place is shortened with "...", never cut at
// both ends: the title and artist keep their beginnings, the path its end (the song's own
// folder and file), and each fits its place in the headless glyphs' widths (a shortened
// text drawn in its place's style and no wider than it).
TEST_F(SelectFixture, LongTitleArtistAndPathAreShortenedWithAnEllipsis) {
  const std::string title = "A Very Long Title " + std::string(40, 'T') + " End";
  SongEntry& song = AddSong(title);
  song.artist = "Artist " + std::string(40, 'a');
  song.folder = "songs\\" + std::string(60, 'f') + "\\last\\";
  ctx.session.musicSelectCursor = 0;
  SessionSongRecords book;
  MusicSelect select(ctx, book);
  select.Enter();
  recording.Forget();
  select.Draw();
  auto shortened = [&](const std::string& start, int32_t width, const platform::TextStyle& style) {
    for (const std::string& t : recording.Texts()) {
      if (t.size() > start.size() && t.compare(0, start.size(), start) == 0 && t.size() >= 3 &&
          t.compare(t.size() - 3, 3, "...") == 0 && hp.text.Measure(t, style).width <= width) {
        return true;
      }
    }
    return false;
  };
  const MusicSelectLayout& at = kMusicSelectLayout;
  EXPECT_TRUE(shortened("A Very Long Title", at.infoWidth, InfoTextStyle()));  // the name plate
  EXPECT_TRUE(shortened("A Very Long Title", at.listWidth, ListTextStyle()));  // the list's row
  EXPECT_TRUE(shortened("Artist", at.infoRight - at.infoMinLeft, InfoTextStyle()));
  EXPECT_FALSE(recording.Saw(title));
  bool path = false;
  for (const std::string& t : recording.Texts()) {
    const std::string end = " End.pms";
    if (t.compare(0, 3, "...") != 0 || t.size() < end.size() ||
        t.compare(t.size() - end.size(), end.size(), end) != 0)
      continue;
    path = true;
    EXPECT_EQ(t.find('\\'), std::string::npos) << t;
    EXPECT_LE(hp.text.Measure(t, PathTextStyle()).width, at.pathWidth) << t;
  }
  EXPECT_TRUE(path);
}

}  // namespace
}  // namespace koravi
