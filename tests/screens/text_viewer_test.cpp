// The text viewer: how a text is cut into lines, the paging and its bounds, what a page
// shows, when the page is rendered, and the file form with a missing file.
#include "screens/text_viewer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "platform/files.h"
#include "platform/input_devices.h"
#include "screens/screen_layouts.h"

namespace koravi {
namespace {

using platform::HeadlessPlatform;
using testing::FrameScript;
using testing::RecordingText;
namespace dik = platform::dik;

// Every line gets its end, the last one too. As a final line feed starts no further line,
// Numbered(100) is shown as exactly 100 lines.
std::string Numbered(int32_t lines, const char* end = "\n") {
  std::string text;
  for (int32_t i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

struct ViewerFixture : ::testing::Test {
  ViewerFixture() : ctx(hp.View()), recording(hp.text) {
    // From here on, text drawn through the context passes through the recorder, which is how the
    // tests can ask what a page wrote.
    hp.view.Use(recording);
    testing::SetUpMenuDevices(ctx, hp);
  }
  std::vector<std::string> Shown(const TextViewer& v) {
    std::vector<std::string> lines;
    for (int32_t n = 0; n < v.LineCount(); ++n) lines.emplace_back(v.ShownLine(n));
    return lines;
  }
  // The declaration order is needed: ctx and recording are both built from hp, so it must be
  // constructed before them and destroyed after them.
  HeadlessPlatform hp;
  GameContext ctx;
  RecordingText recording;
};

TEST_F(ViewerFixture, CutsTheTextIntoLines) {
  const std::string a80(80, 'a'), b80(80, 'b'), c40(40, 'c'), d79(79, 'd');
  using Lines = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string text;
    Lines lines;
  };
  // Lines are cut at 80 bytes: 200 bytes give 80, 80 and 40, and an 81st byte lands on a line of
  // its own. A line end right after the 80th byte belongs to the full line and adds no blank one.
  // The NUL case passes its length, 14, because a string built from the bare literal would already
  // stop at the NUL.
  const Case cases[] = {
      {"empty", "", {""}},
      {"no final line feed", "one\ntwo", {"one", "two"}},
      {"a final line feed starts no line", "one\ntwo\n", {"one", "two"}},
      {"blank lines stay", "one\n\n\nfour\n", {"one", "", "", "four"}},
      {"200 bytes without a break", a80 + b80 + c40, {a80, b80, c40}},
      {"CR LF pairs leave nothing at the ends", "one\r\ntwo\r\n\r\nx", {"one", "two", "", "x"}},
      {"80 bytes and their line end", a80 + "\n" + b80 + "\r\nz\n", {a80, b80, "z"}},
      {"79 bytes and CR LF", d79 + "\r\nz", {d79, "z"}},
      {"81 bytes", a80 + "c\nz", {a80, "c", "z"}},
      {"a NUL ends the text", std::string("one\ntwo\0three\n", 14), {"one", "two"}},
      {"a lone CR is cut from the shown line", "ab\rcd\nz", {"ab", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextViewer viewer(ctx, c.text, "cap");
    EXPECT_EQ(Shown(viewer), c.lines);
  }
}

TEST_F(ViewerFixture, KeepsTheFirst256Lines) {
  const std::string text = Numbered(300);
  const std::vector<size_t> table = BuildLineTable(text);
  ASSERT_EQ(table.size(), 256u);
  TextViewer viewer(ctx, text, "cap");
  EXPECT_EQ(viewer.ShownLine(255), "line 256");
  EXPECT_EQ(viewer.ShownLine(256), "");  // past the table: nothing
  EXPECT_EQ(viewer.ShownLine(-1), "");
}

TEST_F(ViewerFixture, PagingStaysWithinTheText) {
  struct Step {
    MenuInput in;
    int32_t top;
  };
  // Takes a pointer to a member, so each step can name the one flag that is set in an otherwise
  // default input.
  auto press = [](bool MenuInput::*field) {
    MenuInput in;
    in.*field = true;
    return in;
  };
  struct Case {
    int32_t lines;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      // A 10-line text never scrolls.
      {10, {{press(&MenuInput::down), 0}, {press(&MenuInput::pageDown), 0}}},
      // 29 lines fit exactly; 30 scroll by one.
      {29, {{press(&MenuInput::down), 0}}},
      {30, {{press(&MenuInput::down), 1}, {press(&MenuInput::down), 1}}},
      // 100 lines stop with line 72 on top.
      {100,
       {{press(&MenuInput::up), 0},
        {press(&MenuInput::down), 1},
        {press(&MenuInput::pageDown), 11},
        {press(&MenuInput::right), 21},
        {press(&MenuInput::left), 11},
        {press(&MenuInput::pageUp), 1},
        {press(&MenuInput::pageUp), 0},
        {press(&MenuInput::pageDown), 10},
        {press(&MenuInput::pageDown), 20},
        {press(&MenuInput::pageDown), 30},
        {press(&MenuInput::pageDown), 40},
        {press(&MenuInput::pageDown), 50},
        {press(&MenuInput::pageDown), 60},
        {press(&MenuInput::pageDown), 70},
        {press(&MenuInput::pageDown), 71},
        {press(&MenuInput::down), 71},
        {press(&MenuInput::up), 70}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string text = Numbered(c.lines);
    TextViewer viewer(ctx, text, "cap");
    int step = 0;
    for (const Step& s : c.steps) {
      // Act returns true as long as the viewer stays open, even for a press that cannot move the
      // page. Only decide and cancel, checked after the steps, return false.
      EXPECT_TRUE(viewer.Act(s.in)) << "step " << step;
      EXPECT_EQ(viewer.TopLine(), s.top) << "step " << step++;
    }
    EXPECT_FALSE(viewer.Act(press(&MenuInput::decide)));
    EXPECT_FALSE(viewer.Act(press(&MenuInput::cancel)));
  }
}

TEST_F(ViewerFixture, PageShowsCaptionCounterAndTwentyNineLines) {
  const std::string text = Numbered(100);
  TextViewer viewer(ctx, text, "songs\\a\\doc.txt");
  for (int i = 0; i < 8; ++i) {
    MenuInput in;
    in.pageDown = true;
    viewer.Act(in);
  }
  recording.Forget();
  viewer.Draw();
  EXPECT_TRUE(recording.Saw("songs\\a\\doc.txt"));
  EXPECT_TRUE(recording.Saw("line:  72"));
  EXPECT_TRUE(recording.Saw("line 72"));
  EXPECT_TRUE(recording.Saw("line 100"));
  EXPECT_FALSE(recording.Saw("line 71"));
  // White text on dark blue: the gap between the caption and the counter is background, the
  // first shown line's first glyph starts one line down.
  const platform::Plane& back = hp.display.BackBuffer();
  const int32_t line = kTextViewerLayout.lineHeight;
  EXPECT_EQ(back.Pixel(400, line / 2), platform::Rgb(0, 0, 128));
  EXPECT_EQ(back.Pixel(1, line + 1), platform::Rgb(255, 255, 255));
  EXPECT_EQ(back.Pixel(639, 479), platform::Rgb(0, 0, 128));
}

TEST_F(ViewerFixture, RendersThePageOnlyWhenTheTopLineChanges) {
  // With 40 lines the top can go down to 11, so the down press below really moves the page and
  // forces a second render.
  const std::string text = Numbered(40);
  TextViewer viewer(ctx, text, "cap");
  viewer.Draw();
  viewer.Draw();
  EXPECT_EQ(viewer.PageRenders(), 1);
  MenuInput up;
  up.up = true;
  viewer.Act(up);  // already at the top: nothing to render
  viewer.Draw();
  EXPECT_EQ(viewer.PageRenders(), 1);
  MenuInput down;
  down.down = true;
  viewer.Act(down);
  viewer.Draw();
  viewer.Draw();
  EXPECT_EQ(viewer.PageRenders(), 2);
}

TEST_F(ViewerFixture, ShowTextRunsUntilDecideOrCancelOrClosing) {
  const std::string text = Numbered(50);
  for (uint8_t key : {dik::kReturn, dik::kEscape}) {
    // The limit is an absolute pump count, hence the current count plus 100. It keeps a viewer
    // that ignores its key from running on, and LimitReached tells that case apart from a proper
    // exit.
    FrameScript script(hp, hp.app.PumpCount() + 100);
    // One page down before the closing key moves the top from 0 to 10, which the counter shows as
    // 11.
    script.TapAfter(3, dik::kNext);
    script.TapAfter(5, key);
    const int64_t presents = hp.display.PresentCount();
    // Cleared on each pass, so the second key's checks cannot be met by text left from the first.
    recording.Forget();
    EXPECT_EQ(ShowText(ctx, text, "Error Log"), 0);
    EXPECT_FALSE(script.LimitReached());
    EXPECT_EQ(hp.display.PresentCount(), presents + 4);
    EXPECT_TRUE(recording.Saw("Error Log"));
    EXPECT_TRUE(recording.Saw("line:  11"));
  }
  FrameScript closing(hp, hp.app.PumpCount() + 100);
  // No key is pressed here: closing the application alone has to end the loop, with the same
  // result of 0.
  closing.CloseAfter(2);
  EXPECT_EQ(ShowText(ctx, text, "Error Log"), 0);
}

TEST_F(ViewerFixture, ShowFileReadsTheFileOrShowsNothing) {
  // Must come before the files are written, as they are named by relative paths.
  testing::ScopedWorkFolder folder("text_viewer_file");
  // Binary mode keeps the CR LF bytes as written. The stream is a temporary, so the file is closed
  // and complete by the end of this statement.
  std::ofstream("doc.txt", std::ios::binary) << "first\r\nsecond\r\n";
  const int64_t presents = hp.display.PresentCount();
  // A result of 1 means the file was not shown, 0 that it was shown and left. No script is needed
  // here, since the call returns without running a viewer.
  EXPECT_EQ(ShowFile(ctx, "missing.txt"), 1);
  EXPECT_EQ(hp.display.PresentCount(), presents);  // nothing shown

  FrameScript script(hp, hp.app.PumpCount() + 100);
  script.TapAfter(3, dik::kEscape);
  recording.Forget();
  EXPECT_EQ(ShowFile(ctx, "doc.txt"), 0);
  EXPECT_TRUE(recording.Saw("doc.txt"));
  EXPECT_TRUE(recording.Saw("first"));
  EXPECT_TRUE(recording.Saw("second"));
}

// A document larger than a script may be (sparse here) is refused as a script would be:
// nothing is read, nothing shown; one at the cap still shows.
TEST_F(ViewerFixture, ShowFileRefusesADocumentPastTheScriptCap) {
  testing::ScopedWorkFolder folder("text_viewer_big");
  std::ofstream("huge.txt", std::ios::binary) << "a huge document";
  // Grows the file to one byte past the cap. The stream above is already closed, so its bytes
  // cannot arrive after the resize.
  std::filesystem::resize_file("huge.txt", platform::kMaxGameFileBytes + 1);
  std::ofstream("doc.txt", std::ios::binary) << "small";
  const int64_t presents = hp.display.PresentCount();
  {
    // The block ends this script before the next one is set up, so its unused tap cannot reach the
    // second viewer.
    FrameScript closing(hp, hp.app.PumpCount() + 100);  // should it show after all
    closing.TapAfter(3, dik::kEscape);
    EXPECT_EQ(ShowFile(ctx, "huge.txt"), 1);
  }
  EXPECT_EQ(hp.display.PresentCount(), presents);
  FrameScript script(hp, hp.app.PumpCount() + 100);
  script.TapAfter(3, dik::kEscape);
  EXPECT_EQ(ShowFile(ctx, "doc.txt"), 0);
}

}  // namespace
}  // namespace koravi
