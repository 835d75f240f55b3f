// Drawing the result screen from its three images: background and judgment column frame,
// the gauge graph with its reflection, the judgment marks, the banners and the six rows of
// labels and numbers. Every piece is a fixed rectangle of an image; the blits clip, so an
// image that failed to load (empty) simply leaves its pieces out.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "screens/result_screen.h"
#include "screens/screen_help.h"
#include "screens/screen_layouts.h"

namespace koravi {
namespace {

using platform::Rect;

constexpr const ResultLayout& kLayout = kResultLayout;

// Judgment history values to their mark column (GREAT, GOOD, MISS); others draw nothing.
int32_t MarkColumn(int32_t judgment) {
  switch (judgment) {
    case kJudgeGreat: return 0;
    case kJudgeGood: return 1;
    case kJudgeMiss: return 2;
    default: return -1;
  }
}

// What each row counts: the play's and the stored best, by kLayout.rows.
struct RowCounts {
  int32_t PlayResult::*now;
  int32_t SongRecordCounts::*best;
};
constexpr RowCounts kRowCounts[] = {
    {&PlayResult::greatCount, &SongRecordCounts::bestGreat},
    {&PlayResult::goodCount, &SongRecordCounts::bestGood},
    {&PlayResult::missCount, &SongRecordCounts::bestMiss},
    {&PlayResult::maxGreatCombo, &SongRecordCounts::bestMaxGreatCombo},
    {&PlayResult::maxCombo, &SongRecordCounts::bestMaxCombo},
    {&PlayResult::score, &SongRecordCounts::bestScore},
};
static_assert(std::size(kRowCounts) == std::size(kLayout.rows), "a place for every row");

std::string Signed(int32_t ms) { return (ms > 0 ? "+" : "") + std::to_string(ms); }

// The count-up: value x frame / 100, widened so a stored best of any size cannot overflow.
int64_t CountedUp(int32_t value, int32_t frame) {
  return int64_t{value} * frame / kResultCountUpFrames;
}

}  // namespace

void ResultScreen::Draw(const PlayResult& result, const SongRecordCounts& best, int32_t frame,
                        bool newRecord) {
  platform::Plane& back = Back();
  back.Clear(0);
  back.Blt(0, 0, parts_.resultBack);
  back.Blt(kLayout.columnFrameX, kLayout.columnFrameY, parts_.resultObjects, &kLayout.columnFrame);
  DrawGraphs(result, frame);
  if (frame == kResultCountUpFrames) {
    const Rect& banner = result.gauge >= kGaugeClear ? kLayout.clearedBanner
                         : result.gauge >= 0         ? kLayout.failedBanner
                                                     : kLayout.abortedBanner;
    back.Blt(kLayout.bannerX, kLayout.bannerY, parts_.resultObjects, &banner);
    if (newRecord)
      back.Blt(kLayout.newRecordX, kLayout.newRecordY, parts_.resultLetters,
               &kLayout.newRecordBanner);
  }
  DrawRows(result, best, frame);
  DrawNotStored(NotStoredReason(result, parts_.frame.settings.scoreSave != 0));
  if (result.hitErrors.count > 0) DrawHitErrors(result.hitErrors, frame);
}

// Right-aligned in the band above the gauge panel, beside the title, where the background
// has nothing to say; the reasons fit it whole, and a font wider than the game's shortens one
// with "..." rather than let it run under the judgment column.
void ResultScreen::DrawNotStored(const std::string& reason) {
  if (parts_.text == nullptr || reason.empty()) return;
  const platform::TextStyle& style = kLayout.notStored;
  const std::string shown =
      FitText(*parts_.text, reason, style, kLayout.notStoredRight - kLayout.notStoredMinLeft);
  const int32_t width = parts_.text->Measure(shown, style).width;
  parts_.text->Draw(Back(), std::max(kLayout.notStoredMinLeft, kLayout.notStoredRight - width),
                    kLayout.notStoredY, shown, style);
}

void ResultScreen::DrawHitErrors(const HitErrorSummary& errors, int32_t frame) {
  platform::Plane& back = Back();
  const ResultLayout::HitPanel& p = kLayout.hitPanel;
  const int32_t fullest =
      std::max(1, *std::max_element(errors.bins, errors.bins + kHitHistogramBins));
  const int32_t bottom = p.top + p.barHeight;
  for (int32_t b = 0; b < kHitHistogramBins; ++b) {
    const int32_t h =
        static_cast<int32_t>(CountedUp(errors.bins[b], frame) * p.barHeight / fullest);
    if (h <= 0) continue;
    const int32_t x = p.left + p.binWidth * b;
    const bool early = b < kHitHistogramBins / 2;
    back.FillRect(Piece(x, bottom - h, p.binWidth - 1, h), early ? p.earlyColor : p.lateColor);
  }
  const int32_t zeroX = p.left + p.binWidth * (kHitHistogramBins / 2) - 1;
  back.FillRect(Piece(p.left, bottom, p.binWidth * kHitHistogramBins - 1, 1), p.zeroColor);
  back.FillRect(Piece(zeroX, p.top - p.zeroMarkReach, 1, p.barHeight + 2 * p.zeroMarkReach),
                p.zeroColor);
  if (parts_.text != nullptr && frame == kResultCountUpFrames) DrawHitText(errors);
}

void ResultScreen::DrawHitText(const HitErrorSummary& errors) {
  const ResultLayout::HitPanel& p = kLayout.hitPanel;
  platform::TextStyle style = p.text;
  const std::string window = std::to_string(errors.windowMs);
  parts_.text->Draw(
      Back(),
      p.left - p.windowCharWidth * static_cast<int32_t>(window.size() + 1) - p.windowGapLeft,
      p.top + p.barHeight - p.text.height, "-" + window, style);
  parts_.text->Draw(Back(), p.left + p.binWidth * kHitHistogramBins + p.windowGapRight,
                    p.top + p.barHeight - p.text.height, "+" + window, style);
  const std::string line = "median " + Signed(errors.median) + " ms  spread " +
                           std::to_string(errors.spread) + " ms  early " +
                           std::to_string(errors.early) + "  late " + std::to_string(errors.late);
  parts_.text->Draw(Back(), p.left, p.textY, line, style);
  style.color = p.offerColor;
  if (offer_) {
    parts_.text->Draw(Back(), p.left, p.offerY,
                      "O key: input offset " + Signed(parts_.adjustable->inputOffset) + " -> " +
                          Signed(*offer_) + " ms",
                      style);
  } else if (offerTaken_) {
    parts_.text->Draw(Back(), p.left, p.offerY,
                      "input offset now " + Signed(parts_.adjustable->inputOffset) + " ms", style);
  }
}

void ResultScreen::DrawGraphs(const PlayResult& result, int32_t frame) {
  platform::Plane& back = Back();
  for (int32_t k = 0; k < frame && k < kHistoryLength; ++k) {
    int32_t h = result.gaugeHistory[k] / 2;
    int32_t band;
    if (h < 1) {
      h = 1;
      band = 2;
    } else {
      band = h < 5 ? 2 : h < 35 ? 1 : 0;  // 0: 70 % and more
    }
    const int32_t x = kLayout.graphLeft + kLayout.graphColumnWidth * k;
    const int32_t w = kLayout.graphColumnWidth, rows = kLayout.bandRows;
    const Rect bar = Piece(w * k, rows * band, w, h);
    const Rect reflection = Piece(w * k, rows * band + rows - h, w, h);
    back.Blt(x, kLayout.graphBase - h, parts_.resultObjects, &bar);
    back.Blt(x, kLayout.graphBase, parts_.resultObjects, &reflection);

    const int32_t column = MarkColumn(result.judgmentHistory[k]);
    if (column < 0) continue;
    const int32_t markY = kLayout.markHeight * k;
    const Rect mark = Piece(kLayout.markLeft + kLayout.markStep * column, markY, kLayout.markWidth,
                            kLayout.markHeight);
    back.Blt(kLayout.marksX, kLayout.markBottom - markY, parts_.resultObjects, &mark);
  }
}

void ResultScreen::DrawRows(const PlayResult& result, const SongRecordCounts& best, int32_t frame) {
  platform::Plane& back = Back();
  back.Blt(kLayout.bestHeadingX, kLayout.bestHeadingY, parts_.resultLetters, &kLayout.bestHeading);
  for (size_t i = 0; i < std::size(kRowCounts); ++i) {
    const ResultLayout::Row& row = kLayout.rows[i];
    const Rect label = Piece(0, row.labelTop, kLayout.labelWidth, row.labelHeight);
    back.Blt(kLayout.labelX, row.labelY, parts_.resultLetters, &label);
    DrawNumber(kLayout.nowX, row.numberY, CountedUp(result.*kRowCounts[i].now, frame));
    DrawNumber(kLayout.bestX, row.numberY, CountedUp(best.*kRowCounts[i].best, frame));
  }
}

// "%7d": right-aligned in seven cells 16 pixels apart; a character other than a digit (the
// padding, a minus sign) leaves its cell empty.
void ResultScreen::DrawNumber(int32_t x, int32_t y, int64_t value) {
  char text[24];
  std::snprintf(text, sizeof(text), "%7lld", static_cast<long long>(value));
  platform::Plane& back = Back();
  for (int32_t i = 0; text[i] != '\0'; ++i) {
    if (text[i] < '0' || text[i] > '9') continue;
    const int32_t d = text[i] - '0';
    const Rect glyph =
        Piece(kLayout.digitLeft + kLayout.digitWidth * (d % 5), d < 5 ? 0 : kLayout.digitSecondRow,
              kLayout.digitWidth, kLayout.digitHeight);
    back.Blt(x + kLayout.digitWidth * i, y, parts_.resultLetters, &glyph);
  }
}

}  // namespace koravi
