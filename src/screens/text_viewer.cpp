#include "screens/text_viewer.h"

#include <algorithm>
#include <cstdio>

#include "platform/text.h"
#include "resources/resource_file.h"
#include "screens/screen_frame.h"
#include "screens/screen_help.h"
#include "screens/screen_layouts.h"

namespace koravi {
namespace {

constexpr const TextViewerLayout& kLayout = kTextViewerLayout;
constexpr uint32_t kViewerBackground = platform::RgbFromColorref(kLayout.background);

std::string_view UpToNul(std::string_view text) {
  const size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// True when a line end (LF, or CR LF) starts at `at`.
bool LineEndAt(std::string_view text, size_t at) {
  if (at >= text.size()) return false;
  if (text[at] == '\n') return true;
  return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
}

}  // namespace

std::vector<size_t> BuildLineTable(std::string_view text) {
  text = UpToNul(text);
  std::vector<size_t> lines = {0};
  size_t start = 0;
  // With 100 bytes and no line feed, the byte at 79 fills the first line and the next starts at
  // 80. With 80 bytes and then a line feed, the break is skipped and the feed starts the next line
  // at 81.
  for (size_t at = 0; at < text.size(); ++at) {
    if (static_cast<int32_t>(lines.size()) >= kViewerMaxLines) break;
    size_t next = std::string_view::npos;
    if (text[at] == '\n') {
      next = at + 1;
    } else if (at + 1 - start == static_cast<size_t>(kViewerLineBytes) &&
               !LineEndAt(text, at + 1)) {
      // A full line that goes on: the rest continues as the next line. When its line end
      // follows at once, that line end closes it instead of giving an empty line.
      next = at + 1;
    }
    // A start at or past the end is dropped, so a final line feed adds no empty last line.
    if (next == std::string_view::npos || next >= text.size()) continue;
    lines.push_back(next);
    start = next;
  }
  return lines;
}

// Only the caption is copied; text must stay alive as long as the viewer. text_ is declared before
// lines_, which is built from it.
TextViewer::TextViewer(GameContext& ctx, std::string_view text, std::string_view caption)
    : ctx_(ctx), text_(UpToNul(text)), caption_(caption), lines_(BuildLineTable(text_)) {
  page_.Create(platform::kScreenWidth, platform::kScreenHeight);
  page_.SetColorKey(0);
}

std::string_view TextViewer::ShownLine(int32_t n) const {
  if (n < 0 || n >= LineCount()) return {};
  std::string_view line = text_.substr(lines_[n], kViewerLineBytes);
  const size_t end = line.find_first_of("\r\n");
  return end == std::string_view::npos ? line : line.substr(0, end);
}

bool TextViewer::Act(const MenuInput& in) {
  if (in.up) top_ -= 1;
  if (in.down) top_ += 1;
  if (in.pageUp || in.left) top_ -= 10;
  if (in.pageDown || in.right) top_ += 10;
  // With 40 lines the top stops at 11, so the last page is full; up to 29 lines cannot scroll.
  top_ = std::clamp(top_, 0, std::max(0, LineCount() - kViewerPageLines));
  return !(in.decide || in.cancel);
}

void TextViewer::RenderPage() {
  page_.Clear(0);
  platform::TextRenderer& text = ctx_.services.platform.text();
  const platform::TextStyle& style = kLayout.text;
  // A caption that would run into the counter loses its beginning to "...".
  text.Draw(page_, 0, 0,
            FitText(text, caption_, style, kLayout.counterX - kLayout.captionGap, KeepEnd::kEnd),
            style);
  char counter[32];
  std::snprintf(counter, sizeof(counter), "line: %3d", top_ + 1);
  text.Draw(page_, kLayout.counterX, 0, counter, style);
  for (int32_t k = 0; k < kViewerPageLines && top_ + k < LineCount(); ++k) {
    text.Draw(page_, 0, kLayout.lineHeight + kLayout.lineHeight * k, ShownLine(top_ + k), style);
  }
  renderedTop_ = top_;
  ++renders_;
}

void TextViewer::Draw() {
  if (top_ != renderedTop_) RenderPage();
  platform::Plane& back = ctx_.services.platform.display().BackBuffer();
  back.Clear(kViewerBackground);
  back.Blt(0, 0, page_);
}

int32_t ShowText(GameContext& ctx, std::string_view text, std::string_view caption) {
  TextViewer viewer(ctx, text, caption);
  ScreenFrame frame(ctx);
  for (;;) {
    MenuInput in;
    if (!frame.Begin(&in)) return 0;
    if (!viewer.Act(in)) return 0;
    viewer.Draw();
    frame.Show();
  }
}

int32_t ShowFile(GameContext& ctx, const std::string& path) {
  ResourceFile file;
  // A document is read like a script, with the same cap.
  if (file.Read(path, platform::FileKind::kScript) != ResourceFile::kOk) return 1;
  const std::string content(reinterpret_cast<const char*>(file.GetMemory()), file.GetSize());
  file.Close();
  ShowText(ctx, content, PathForDisplay(path));  // the path as the player reads it: with "/"
  return 0;
}

}  // namespace koravi
