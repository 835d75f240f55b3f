/*
 * Runs the song list from its first frame to a choice or a cancel. RunMusicSelect calls Enter
 * once; in each further pass Act applies the input, Draw repaints if NeedsDraw or a notice asks
 * for it, Listen drives the preview, and KeepBack notes the state of the back buffer for the next
 * Draw. Cursor, sort and play options live in the session, so they outlast the screen object.
 * Texts are rendered into plates when the cursor moves or the list is sorted, and a frame in which
 * just the comment moves repaints its line alone.
 */
#include "screens/music_select.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "input/keyboard_input.h"
#include "platform/display.h"
#include "screens/screen_frame.h"
#include "screens/screen_help.h"
#include "screens/screen_layouts.h"
#include "screens/screens.h"
#include "screens/song_records.h"
#include "songs/midi_song.h"
#include "songs/song_table.h"

namespace koravi {
namespace {

constexpr uint8_t kKeyS = 0x1F, kKeyH = 0x23;

// Numeric-keypad 1 to 7 sort by key 1 to 7.
constexpr uint8_t kSortKeys[] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47};
static_assert(std::size(kSortKeys) == kSortFileName, "one keypad key per sort key");
static_assert(ChoiceIndex(SongListSort::kFileName) == kSortFileName &&
                  ChoiceIndex(SongListSort::kTitle) == kSortTitle,
              "the remembered sort is numbered as the sort keys");
// What the status line says of each sort, by SongListSort.
constexpr const char* kSortTexts[] = {"Sort: none",   "Sort: title",    "Sort: artist",
                                      "Sort: genre",  "Sort: comment",  "Sort: level",
                                      "Sort: folder", "Sort: file name"};
static_assert(std::size(kSortTexts) == kSortFileName + 1, "a text per sort");

// Indexed by `speedIndex`; 1 is the normal speed, for which the status line shows nothing.
constexpr const char* kSpeedTexts[] = {"x0.5 speed", "", "x2 speed", "x3 speed", "x4 speed"};
constexpr int32_t kSpeedCount = static_cast<int32_t>(std::size(kSpeedTexts));

constexpr const MusicSelectLayout& kLayout = kMusicSelectLayout;
static_assert(kLayout.keys.color == kHelpLayout.lineColor, "the keys are help words");
constexpr const char* kKeysHelp = "Return: open  Esc: back  S: speed  H: hidden  keypad 1-7: sort";

// Renders `text` into a plate of its own size, black behind it and keyed out.
void RenderTextPlate(platform::TextRenderer& text, platform::Plane* plate, const std::string& s,
                     const platform::TextStyle& style) {
  const platform::TextSize size = text.Measure(s, style);
  plate->Create(std::max(size.width, 1), std::max(size.height, 1));
  plate->SetColorKey(0);
  text.Draw(*plate, 0, 0, s, style);
}

// Right-aligned at `right`; a text too wide to fit starts at `minLeft` instead, so that its
// beginning shows and only its end is cut by the plate.
void DrawRightAligned(platform::TextRenderer& text, platform::Plane& dst, int32_t right, int32_t y,
                      const std::string& s, const platform::TextStyle& style, int32_t minLeft = 0) {
  text.Draw(dst, std::max(minLeft, right - text.Measure(s, style).width), y, s, style);
}

// Moves that leave the list land on its other end, even moves of ten.
void WrapCursor(int32_t* cursor, int32_t count) {
  // Moves are not taken modulo the count: of 25 songs, ten down from 20 makes 30 and lands on 0,
  // ten up from 3 makes -7 and lands on 24. The count must be above 0, or a cursor below 0 would
  // end as -1.
  if (*cursor >= count) *cursor = 0;
  if (*cursor < 0) *cursor = count - 1;
}

}  // namespace

platform::TextStyle ListTextStyle() { return kLayout.list; }
platform::TextStyle InfoTextStyle() { return kLayout.info; }
platform::TextStyle PathTextStyle() { return kLayout.path; }
platform::TextStyle CommentTextStyle() { return kLayout.comment; }
platform::TextStyle StatusTextStyle() { return kStatusLineLayout.text; }
platform::TextStyle CoverageTextStyle() { return kLayout.coverage; }
platform::TextStyle MenuTextStyle() { return kLayout.menu; }

PlayOptionKeys ReadPlayOptionKeys(const MenuInput& in, const KeyboardInput& keyboard) {
  PlayOptionKeys keys;
  keys.speed = in.func1 || keyboard.IsPush(kKeyS);
  keys.hidden = in.func2 || keyboard.IsPush(kKeyH);
  keys.silent = in.func3;
  return keys;
}

void ApplyPlayOptionKeys(const PlayOptionKeys& keys, PlayRequest* request) {
  if (keys.speed) {
    // A value from outside the list (there is none today) starts the cycle again.
    const int32_t next = request->speedIndex + 1;
    request->speedIndex = next >= 0 && next < kSpeedCount ? next : 0;
  }
  if (keys.hidden) request->hidden = request->hidden ? 0 : 1;
  if (keys.silent) request->silent = request->silent ? 0 : 1;
}

void DrawStatusLine(platform::TextRenderer& text, platform::Plane& back,
                    const PlayRequest& request) {
  const platform::TextStyle style = StatusTextStyle();
  const int32_t speed = request.speedIndex;
  // The bounds are tested before the table is read, as the request may hold an index from outside
  // it.
  if (speed != 1 && speed >= 0 && speed < kSpeedCount)
    text.Draw(back, kStatusLineLayout.speedX, kStatusLineLayout.y, kSpeedTexts[speed], style);
  if (request.hidden == 1)
    text.Draw(back, kStatusLineLayout.hiddenX, kStatusLineLayout.y, "hidden", style);
  if (request.silent == 1)
    text.Draw(back, kStatusLineLayout.silentX, kStatusLineLayout.y, "silent", style);
}

void CommentAnimation::Restart() {
  phase_ = 1;
  timer_.Set(0);
}

void CommentAnimation::Draw(platform::Plane& back, const platform::Plane& plate, int32_t x,
                            int32_t y) {
  const int32_t w = plate.Width();
  // A plate narrower than the window stands still, and its phase and timer are left alone. A wider
  // one holds its start (phase 1), scrolls to its end (2), holds that (3), then rolls the start in
  // from below (0).
  if (w < kWidth) {
    back.Blt(x, y, plate);
    return;
  }
  const int32_t end = w - kWidth;  // the first column of the end part
  const int64_t t = timer_.Get();
  int32_t offset = 0;
  switch (phase_) {
    case 1:
      if (t > 1000) {
        timer_.Set(0);
        phase_ = 2;
      }
      break;
    case 2:
      // The scroll runs at 40 pixels a second and may count one past the end, which is how its
      // finish is noticed. With `end` at 80, t = 2000 draws column 80; t = 2025 gives 81, is set
      // back to 80 and begins the hold.
      offset = static_cast<int32_t>(std::min<int64_t>(t * 40 / 1000, end + int64_t{1}));
      if (offset > end) {
        offset = end;
        timer_.Set(0);
        phase_ = 3;
      }
      break;
    case 3:
      offset = end;
      if (t > 1000) {
        timer_.Set(0);
        phase_ = 0;
      }
      break;
    default: {
      // This many rows have rolled: the end part loses its top k rows and moves up, and the first
      // k rows of the start fill the bottom. The clamp lets a late frame show the finished roll,
      // which is the picture phase 1 goes on with.
      const int32_t k = static_cast<int32_t>(std::clamp<int64_t>(t * kHeight / 1000, 0, kHeight));
      drawnStep_ = k;
      const platform::Rect endRows = {end, k, w, kHeight};
      const platform::Rect startRows = {0, 0, kWidth, k};
      back.Blt(x, y, plate, &endRows);
      back.Blt(x, y + kHeight - k, plate, &startRows);
      if (t > 1000) {
        timer_.Set(0);
        phase_ = 1;
      }
      return;
    }
  }
  // MsUntilChange works out the next change from this step, so it must match what is drawn below;
  // the holds have no steps and use 0.
  drawnStep_ = phase_ == 2 ? offset : 0;  // a roll begun here stands at its first step
  const platform::Rect shown = {offset, 0, offset + kWidth, kHeight};
  back.Blt(x, y, plate, &shown);
}

int64_t CommentAnimation::MsUntilChange(const platform::Plane& plate) const {
  const int32_t w = plate.Width();
  if (w < kWidth) return ScreenFrame::kNoChange;
  // The timer's first value at which `perSecond` steps a second have come to the step after
  // the one drawn.
  const auto nextStep = [this](int64_t perSecond) {
    // Rounded up, so that the step has really come by then: after column 3 at 40 a second, (4000 +
    // 39) / 40 = 100, and 100 * 40 / 1000 is 4, while 99 would still give 3.
    return ((drawnStep_ + int64_t{1}) * 1000 + perSecond - 1) / perSecond;
  };
  int64_t at = 1001;  // the holds and the roll end once their timer passes 1000
  if (phase_ == 2) at = nextStep(40);
  if (phase_ == 0) at = std::min(at, nextStep(kHeight));
  // An overdue change counts as 0, the value NeedsDraw compares with.
  return std::max<int64_t>(at - timer_.Get(), 0);
}

MusicSelect::MusicSelect(GameContext& ctx, SongRecordLookup& records)
    : ctx_(ctx),
      records_(records),
      comment_(ctx.services.platform.clock()),
      preview_(ctx.services.platform.clock(), PreviewPartsOf(ctx), [this] {
        // Called when the preview's rest is over, so the cursor is read at that moment and not
        // when the screen is built.
        return coverage_.CompiledFor(ctx_, *ctx_.session.songs.entries[Cursor()]);
      }) {}

void MusicSelect::Listen() {
  // The entry's address serves as identity, not the line number, so another entry coming under an
  // unmoved cursor also stops the preview and starts the rest anew.
  preview_.Follow(ctx_.session.songs.entries[Cursor()].get());
  preview_.Update();
}

int32_t MusicSelect::Cursor() const { return ctx_.session.musicSelectCursor; }

MusicSelect::Shown MusicSelect::Current() const {
  const PlayRequest& r = ctx_.session.playRequest;
  return Shown{Cursor(), r.speedIndex, r.hidden, r.silent, ctx_.session.settings.sort};
}

bool MusicSelect::NeedsDraw() const {
  // A sort has its own flag because Current() can stay equal, as when the key of the current sort
  // is pressed again.
  return !shown_ || !(*shown_ == Current()) || sorted_ ||
         comment_.MsUntilChange(commentPlate_) == 0;
}

int64_t MusicSelect::MsUntilChange() const {
  return std::min(comment_.MsUntilChange(commentPlate_), preview_.MsUntilUpdate());
}

void MusicSelect::Enter() {
  ctx_.session.settings.midiInput = true;
  listPlate_.Create(kLayout.listWidth, kLayout.listHeight);
  // Color 0 is keyed out, so what Clear(0) leaves empty lets the background and the panel through.
  listPlate_.SetColorKey(0);
  infoPlate_.Create(kLayout.infoWidth, kLayout.infoHeight);
  infoPlate_.SetColorKey(0);
  platesCursor_ = -1;
  // The remembered sort again: a list scanned anew comes in the order it was found, and one
  // already sorted by the key is left as it is.
  const int32_t sort = ChoiceIndex(ctx_.session.settings.sort);
  if (sort >= kSortTitle && sort <= kSortFileName)
    SortSongs(ctx_.session.songs, sort, ctx_.session.songCount);
  WrapCursor(&ctx_.session.musicSelectCursor,
             ctx_.session.songCount);  // the list may be shorter now
  comment_.Restart();
}

std::optional<int32_t> MusicSelect::Act(const MenuInput& in) {
  int32_t& cursor = ctx_.session.musicSelectCursor;
  const int32_t count = ctx_.session.songCount;
  if (in.up) cursor -= 1;
  if (in.down) cursor += 1;
  if (in.pageUp) cursor -= 10;
  if (in.pageDown) cursor += 10;
  // Wrapped before decide is looked at, so a move and a decide in one frame return the new line,
  // within the list. Decide goes before cancel, and either one leaves without looking at the
  // option and sort keys.
  WrapCursor(&cursor, count);
  if (in.decide) return cursor;
  if (in.cancel) return -1;
  ApplyPlayOptionKeys(ReadPlayOptionKeys(in, *ctx_.services.keyboard), &ctx_.session.playRequest);
  for (int32_t key = kSortTitle; key <= kSortFileName; ++key) {
    if (!ctx_.services.keyboard->IsPush(kSortKeys[key - 1])) continue;
    SortSongs(ctx_.session.songs, key, count);
    ctx_.session.settings.sort = static_cast<SongListSort>(key);
    sorted_ = true;
  }
  return std::nullopt;
}

void MusicSelect::RenderPlates() {
  const int32_t cursor = ctx_.session.musicSelectCursor;
  const SongEntry& song = *ctx_.session.songs.entries[cursor];
  platform::TextRenderer& text = ctx_.services.platform.text();
  // The name plate has to be ready before RenderInfoPlate, which copies it.
  RenderTextPlate(text, &namePlate_, FitText(text, song.title, InfoTextStyle(), kLayout.infoWidth),
                  InfoTextStyle());
  RenderTextPlate(text, &commentPlate_, song.comment, CommentTextStyle());
  RenderListPlate(cursor);
  RenderInfoPlate(cursor);
  // Shortened only where even the short remedies do not fit left of the song list.
  coverageLine_ =
      FitText(text, coverage_.LineFor(ctx_, song), CoverageTextStyle(), kLayout.coverageWidth);
  ++plateRenders_;
}

void MusicSelect::RenderListPlate(int32_t cursor) {
  platform::TextRenderer& text = ctx_.services.platform.text();
  platform::TextStyle style = ListTextStyle();
  listPlate_.Clear(0);
  for (int32_t r = 0; r < kLayout.listRows; ++r) {
    // Row r stands r - cursorRow songs from the cursor. With the cursor on song 0 the rows above
    // cursorRow get negative indexes and stay empty: the list does not wrap when drawn, as it does
    // when moved through.
    const int32_t index = cursor - kLayout.cursorRow + r;
    if (index < 0 || index >= ctx_.session.songCount) continue;
    text.Draw(listPlate_, 0, kLayout.rowHeight * r,
              FitText(text, ctx_.session.songs.entries[index]->title, style, kLayout.listWidth),
              style);
  }
  style.opaque = true;
  style.background = kLayout.cursorBackground;
  text.Draw(listPlate_, 0, kLayout.rowHeight * kLayout.cursorRow,
            FitText(text, ctx_.session.songs.entries[cursor]->title, style, kLayout.listWidth),
            style);
}

void MusicSelect::RenderInfoPlate(int32_t cursor) {
  const SongEntry& song = *ctx_.session.songs.entries[cursor];
  platform::TextRenderer& text = ctx_.services.platform.text();
  const platform::TextStyle info = InfoTextStyle();
  infoPlate_.Clear(0);
  // Looked up by title and by the record file name worked out with the settings, and kept, because
  // DrawPieces takes its mark from the same record.
  shownRecord_ = records_.Find(song.title, SongRecordFileName(song, ctx_.session.settings));
  char line[64];
  std::snprintf(line, sizeof(line), "Track:%03d/%03d", cursor + 1, ctx_.session.songCount);
  text.Draw(infoPlate_, kLayout.trackX, kLayout.trackY, line, info);
  text.Draw(infoPlate_, kLayout.genreX, kLayout.genreY, song.genre, info);
  DrawRightAligned(text, infoPlate_, kLayout.infoRight, kLayout.artistY,
                   FitText(text, song.artist, info, kLayout.infoRight - kLayout.infoMinLeft), info,
                   kLayout.infoMinLeft);
  if (shownRecord_ && shownRecord_->bestScore > 0) {
    std::snprintf(line, sizeof(line), "%7d", shownRecord_->bestScore);
    DrawRightAligned(text, infoPlate_, kLayout.infoRight, kLayout.bestY, line, info);
    std::snprintf(line, sizeof(line), "%d - %d - %d", shownRecord_->bestGreat,
                  shownRecord_->bestGood, shownRecord_->bestMiss);
    text.Draw(infoPlate_, kLayout.countsX, kLayout.bestY, line, info);
  }
  // The path with "/"; a long one loses its beginning: the song's own folder and file show.
  text.Draw(infoPlate_, kLayout.pathX, kLayout.pathY,
            FitText(text, PathForDisplay(song.folder + song.fileName), PathTextStyle(),
                    kLayout.pathWidth, KeepEnd::kEnd),
            PathTextStyle());
  // The title, shortened with "..." to the plate's width: centred when it fits, otherwise
  // its first infoWidth pixels (a plate of a font wider than it measured).
  const int32_t width = namePlate_.Width();
  if (width < kLayout.infoWidth) {
    infoPlate_.Blt(kLayout.infoWidth / 2 - width / 2, kLayout.titleY, namePlate_);
  } else {
    const platform::Rect left = {0, 0, kLayout.infoWidth, namePlate_.Height()};
    infoPlate_.Blt(0, kLayout.titleY, namePlate_, &left);
  }
}

void MusicSelect::DrawPieces(const SongEntry& song) {
  platform::Plane& back = ctx_.services.platform.display().BackBuffer();
  const platform::Plane& parts = ctx_.assets.images[kImageSelectObject];
  back.Blt(kLayout.infoX, kLayout.infoY, parts, &kLayout.panelPiece);
  // No record gets the new mark, a record with clears the cleared mark, and a record without a
  // clear gets none.
  if (!shownRecord_) {
    back.Blt(kLayout.markX, kLayout.markY, parts, &kLayout.newMark);
  } else if (shownRecord_->clearCount > 0) {
    back.Blt(kLayout.markX, kLayout.markY, parts, &kLayout.clearedMark);
  }
  back.Blt(kLayout.levelFrameX, kLayout.levelFrameY, parts, &kLayout.levelFrame);
  // Each level is one square of levelStep pixels, so level 3 copies a strip 3 * levelStep wide.
  // Levels above levelSteps fill the bar, and 0 or less draws none.
  const int32_t steps = std::clamp(song.playlevel, 0, kLayout.levelSteps);
  if (steps > 0) {
    const platform::Rect bar = {kLayout.levelBarX, kLayout.levelBarY,
                                kLayout.levelBarX + kLayout.levelStep * steps,
                                kLayout.levelBarY + kLayout.levelStep};
    back.Blt(kLayout.levelBarToX, kLayout.levelBarToY, parts, &bar);
  }
}

void MusicSelect::KeepBack() {
  // Read once the frame has been shown or idled; if the stamp differs at the next Draw, the
  // picture is not relied on and the whole screen is painted.
  keptStamp_ = ctx_.services.platform.display().BackBuffer().WriteStamp();
}

void MusicSelect::Draw(bool onlyWhatChanged) {
  platform::Plane& back = ctx_.services.platform.display().BackBuffer();
  const bool kept = keptStamp_ && *keptStamp_ == back.WriteStamp();
  // One stamp serves one Draw: without a new KeepBack the next one paints everything.
  keptStamp_.reset();
  if (onlyWhatChanged && kept && shown_ && *shown_ == Current() && !sorted_) {
    // Nothing drawn after the comment reaches into its line, and only the background lies
    // under it.
    const platform::Rect line = {kLayout.commentX, kLayout.commentY,
                                 kLayout.commentX + CommentAnimation::kWidth,
                                 kLayout.commentY + CommentAnimation::kHeight};
    // The same black and background as in the full draw, cut to this line. The comment's plate is
    // keyed, so the old letters would otherwise show through.
    back.FillRect(line, 0);
    back.Blt(line.left, line.top, ctx_.assets.images[kImageSelectBack], &line);
    comment_.Draw(back, commentPlate_, kLayout.commentX, kLayout.commentY);
    return;
  }
  const int32_t cursor = ctx_.session.musicSelectCursor;
  // A moved cursor brings another song, so its comment starts over. A sort may put another song on
  // the same line, so the plates are rendered again without a move.
  if (cursor != platesCursor_) {
    RenderPlates();
    comment_.Restart();
    platesCursor_ = cursor;
  } else if (sorted_) {
    RenderPlates();
  }
  sorted_ = false;
  shown_ = Current();
  back.Clear(0);
  back.Blt(0, 0, ctx_.assets.images[kImageSelectBack]);
  // The pieces go under the info plate, whose texts lie on the panel. The plates must have been
  // rendered for this cursor by now, since that sets the record the mark depends on.
  DrawPieces(*ctx_.session.songs.entries[cursor]);
  back.Blt(kLayout.infoX, kLayout.infoY, infoPlate_);
  back.Blt(kLayout.listX, kLayout.listY, listPlate_);
  comment_.Draw(back, commentPlate_, kLayout.commentX, kLayout.commentY);
  ctx_.services.platform.text().Draw(back, kLayout.coverageX, kLayout.coverageY, coverageLine_,
                                     CoverageTextStyle());
  ctx_.services.platform.text().Draw(back, kLayout.keysX, kLayout.keysY, kKeysHelp, kLayout.keys);
  if (ctx_.session.songs.leftOut > 0) {
    char full[96];
    std::snprintf(full, sizeof(full), "The song list is full: %d more songs are not listed",
                  static_cast<int>(ctx_.session.songs.leftOut));
    ctx_.services.platform.text().Draw(back, kLayout.infoX, kLayout.fullNoticeY, full,
                                       MenuTextStyle());
  }
  DrawStatusLine(ctx_.services.platform.text(), back, ctx_.session.playRequest);
  const int32_t sort = ChoiceIndex(ctx_.session.settings.sort);
  if (sort >= 0 && sort <= kSortFileName)
    ctx_.services.platform.text().Draw(back, kStatusLineLayout.sortX, kStatusLineLayout.y,
                                       kSortTexts[sort], StatusTextStyle());
}

std::optional<int32_t> RunMusicSelect(GameContext& ctx, SongRecordLookup& records) {
  // An empty list has no entry for the cursor, and the methods below read `entries[Cursor()]`
  // unchecked. The caller gets the same empty result for this, for a frame that does not begin and
  // for a cancel.
  if (ctx.session.songCount <= 0) return std::nullopt;
  MusicSelect select(ctx, records);
  select.Enter();
  ScreenFrame frame(ctx);
  for (;;) {
    MenuInput in;
    if (!frame.Begin(&in)) return std::nullopt;
    if (const std::optional<int32_t> left = select.Act(in))
      return *left >= 0 ? left : std::nullopt;    // -1: cancelled
    const bool notices = frame.NoticesChanged();  // the band may have covered anything
    if (select.NeedsDraw() || notices) {
      select.Draw(!notices);
      // Listen runs before the wait is asked for, so a rest or a preview begun in this pass counts
      // in it. It also runs in passes without a draw, or the preview would stand still.
      select.Listen();
      frame.Show(select.MsUntilChange());
    } else {
      select.Listen();
      frame.Idle(select.MsUntilChange());
    }
    select.KeepBack();
  }
}

std::optional<int32_t> RunMusicSelect(GameContext& ctx) {
  return RunMusicSelect(ctx, *ctx.session.songRecords);
}

}  // namespace koravi
