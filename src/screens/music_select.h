// The music select: the song table as a scrolling list beside an information panel for the
// song under the cursor, the seven sorts (the one in force named on the status line and
// remembered in the settings), and the speed, hidden and silent options of the
// PlayRequest. Decide hands the song under the cursor to the song menu.
//
// The list, the info panel, the title and the comment are rendered into their plates only
// when the song under the cursor changes or the list was sorted; every other frame blits the
// plates, runs the comment animation and draws the status line. The cursor lives in the
// context, so it survives between visits; it wraps at both ends of the list.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "input/input.h"
#include "platform/clock.h"
#include "platform/plane.h"
#include "platform/text.h"
#include "play/play_state.h"
#include "screens/game_context.h"
#include "screens/music_preview.h"
#include "screens/song_coverage.h"
#include "screens/song_records.h"

namespace koravi {

// Text styles of the two song screens (faces, heights, weights, Windows colour values).
platform::TextStyle ListTextStyle();
platform::TextStyle InfoTextStyle();
platform::TextStyle PathTextStyle();
platform::TextStyle CommentTextStyle();
platform::TextStyle StatusTextStyle();
platform::TextStyle MenuTextStyle();
// The line that says whether the keys set now play the song's chips.
platform::TextStyle CoverageTextStyle();

// The option commands of both song screens: Func1 or S cycles the speed (x4 wraps to x0.5),
// Func2 or H toggles hidden, Func3 toggles silent. Read when the frame's commands are read,
// applied after the screen has acted on them.
struct PlayOptionKeys {
  bool speed = false, hidden = false, silent = false;
};
PlayOptionKeys ReadPlayOptionKeys(const MenuInput& in, const KeyboardInput& keyboard);
void ApplyPlayOptionKeys(const PlayOptionKeys& keys, PlayRequest* request);
// The status line at y 440: the speed when it is not x1, "hidden", "silent".
void DrawStatusLine(platform::TextRenderer& text, platform::Plane& back,
                    const PlayRequest& request);

// A comment too wide for its 320-pixel line: it holds its start for a second, scrolls at
// 40 pixels a second to its end, holds that for a second, and then the end rolls up and out
// while the start rises into place within a second. Narrower comments stand still.
class CommentAnimation {
 public:
  static constexpr int32_t kWidth = 320;
  static constexpr int32_t kHeight = 24;

  explicit CommentAnimation(const platform::Clock& clock) : timer_(clock) {}
  // Back to holding the start, with the timer at 0.
  void Restart();
  // Draws `plate` at (x, y) with black as the transparent colour.
  void Draw(platform::Plane& back, const platform::Plane& plate, int32_t x, int32_t y);
  // 1 hold start, 2 scroll, 3 hold end, 0 roll back.
  int32_t Phase() const { return phase_; }
  // Milliseconds from now until a Draw of `plate` may draw something else than the Draw just
  // made (the next pixel of the scroll or row of the roll, or the next phase); 0: a Draw now
  // may; never for a comment that stands still.
  int64_t MsUntilChange(const platform::Plane& plate) const;

 private:
  platform::MsTimer timer_;
  int32_t phase_ = 1;
  int32_t drawnStep_ = 0;  // the scroll's offset or the roll's rows the last Draw drew
};

class MusicSelect {
 public:
  MusicSelect(GameContext& ctx, SongRecordLookup& records);

  // Switches MIDI input on and makes the plates.
  void Enter();
  // One frame's commands: moves, wraps, options and sorts. Returns the chosen song index on
  // Decide, -1 on Cancel.
  std::optional<int32_t> Act(const MenuInput& in);
  // Renders the plates when the song under the cursor changed or the list was sorted, then
  // draws the frame into the back buffer. With `onlyWhatChanged`, when nothing but the
  // comment can have changed since the last Draw and the back buffer still holds that frame
  // (see KeepBack), draws the comment's line alone: the same pixels, a fraction of the work.
  void Draw(bool onlyWhatChanged = false);
  // The back buffer now holds the frame last drawn (and the screen frame's notices over it);
  // a later Draw may keep it as long as nothing else writes to it.
  void KeepBack();
  // Whether a Draw now could draw something else than the last one did: the cursor, the sort
  // or the play options changed, or the comment moves on. While the preview plays, its steps
  // come between frames that need no drawing.
  bool NeedsDraw() const;
  // The preview follows the song under the cursor; once a frame, after Draw.
  void Listen();

  int32_t Cursor() const;
  int32_t PlateRenders() const { return plateRenders_; }
  // Whether the keys set now play the chips of the song under the cursor.
  const std::string& CoverageLine() const { return coverageLine_; }
  int32_t CoverageCompiles() const { return coverage_.Compiles(); }
  const CommentAnimation& Comment() const { return comment_; }
  // Milliseconds until the frame drawn last would change without input (the comment's next
  // step) or the preview wants its next step; ScreenFrame::kNoChange when neither will.
  int64_t MsUntilChange() const;
  const MusicPreview& Preview() const { return preview_; }

 private:
  void RenderPlates();
  void RenderListPlate(int32_t cursor);
  void RenderInfoPlate(int32_t cursor);
  void DrawPieces(const SongEntry& song);
  // What the last Draw drew besides the plates and the comment.
  struct Shown {
    int32_t cursor;
    int32_t speedIndex, hidden, silent;
    SongListSort sort;
    bool operator==(const Shown& o) const {
      return cursor == o.cursor && speedIndex == o.speedIndex && hidden == o.hidden &&
             silent == o.silent && sort == o.sort;
    }
  };
  Shown Current() const;

  GameContext& ctx_;
  SongRecordLookup& records_;
  platform::Plane listPlate_, infoPlate_, namePlate_, commentPlate_;
  CommentAnimation comment_;
  std::optional<SongRecordCounts> shownRecord_;  // of the song the plates show
  int32_t platesCursor_ = -1;  // the cursor the plates were rendered for; -1: none yet
  bool sorted_ = false;
  std::optional<Shown> shown_;         // none before the first Draw
  std::optional<uint64_t> keptStamp_;  // the back buffer's write stamp at KeepBack
  int32_t plateRenders_ = 0;
  SongCoverage coverage_;
  std::string coverageLine_;
  MusicPreview preview_;  // last: it stops before what it plays from goes
};

// The screen: the chosen song index, or nothing when the player cancels or the window
// closes. With an empty song list there is nothing to choose and it returns nothing at once.
std::optional<int32_t> RunMusicSelect(GameContext& ctx, SongRecordLookup& records);

}  // namespace koravi
