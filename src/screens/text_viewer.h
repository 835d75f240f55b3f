// The full-screen text reader of the song menu: a song's document (DOCUMENT) and the
// compiler's messages (ERROR LOG). Up to 29 lines under a caption and a line counter,
// scrolled by one line or by ten; nothing is edited.
//
// The text is Shift-JIS bytes, not interpreted beyond the line ends: a line ends at a line
// feed or is broken after 80 bytes, and only the first 256 lines are kept. The page is
// rendered into its own plane only when the top line changes; other frames clear and blit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/input.h"
#include "platform/plane.h"
#include "screens/game_context.h"

namespace koravi {

constexpr int32_t kViewerMaxLines = 256;
constexpr int32_t kViewerPageLines = 29;
constexpr int32_t kViewerLineBytes = 80;

// Where each line starts in `text` (which ends at its first NUL byte, if any). A line feed
// ends a line; a line of 80 bytes that its line end (LF or CR LF) does not follow at once is
// broken there. At most 256 lines.
std::vector<size_t> BuildLineTable(std::string_view text);

class TextViewer {
 public:
  TextViewer(GameContext& ctx, std::string_view text, std::string_view caption);

  // One frame's commands; false once the player leaves (Decide or Cancel).
  bool Act(const MenuInput& in);
  // Renders the page when the top line has changed, then draws the frame into the back buffer.
  void Draw();

  int32_t TopLine() const { return top_; }
  int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
  // Line n as shown: at most 80 bytes from its start, cut at its first CR or LF.
  std::string_view ShownLine(int32_t n) const;
  int32_t PageRenders() const { return renders_; }

 private:
  void RenderPage();

  GameContext& ctx_;
  std::string_view text_;
  std::string caption_;
  std::vector<size_t> lines_;
  int32_t top_ = 0;
  int32_t renderedTop_ = -1;
  int32_t renders_ = 0;
  platform::Plane page_;
};

// Runs the viewer until the player leaves or the window closes; returns 0.
int32_t ShowText(GameContext& ctx, std::string_view text, std::string_view caption);
// Reads the whole file through the resource reader and shows it with its path as the
// caption; returns 0. A file that cannot be read shows nothing and returns 1.
int32_t ShowFile(GameContext& ctx, const std::string& path);

}  // namespace koravi
