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

namespace koravi {
namespace {

using platform::Rect;

constexpr Rect Piece(int32_t x, int32_t y, int32_t w, int32_t h) { return {x, y, x + w, y + h}; }

constexpr Rect kColumnFrame = Piece(620, 0, 12, 400);
constexpr Rect kBestHeading = Piece(0, 144, 80, 18);
constexpr Rect kClearedBanner = Piece(0, 310, 420, 52);
constexpr Rect kFailedBanner = Piece(0, 365, 420, 52);
constexpr Rect kAbortedBanner = Piece(0, 420, 440, 52);
constexpr Rect kNewRecordBanner = Piece(0, 176, 128, 20);

constexpr int32_t kGraphLeft = 120;
constexpr int32_t kGraphBase = 150;  // bars grow up from here, reflections down
constexpr int32_t kColumnWidth = 4;
constexpr int32_t kBandRows = 100;
constexpr int32_t kMarkLeft = 572;
constexpr int32_t kMarkBottom = 436;

// Judgment history values to their mark column (GREAT, GOOD, MISS); others draw nothing.
int32_t MarkColumn(int32_t judgment) {
  switch (judgment) {
    case kJudgeGreat: return 0;
    case kJudgeGood: return 1;
    case kJudgeMiss: return 2;
    default: return -1;
  }
}

struct Row {
  int32_t labelTop, labelHeight;  // in the labels image, 80 wide at x 0
  int32_t labelY, numberY;        // on screen
  int32_t PlayResult::*now;
  int32_t SongRecordCounts::*best;
};
constexpr int32_t kLabelX = 100, kNowX = 200, kBestX = 360;
constexpr Row kRows[] = {
    {0, 24, 240, 240, &PlayResult::greatCount, &SongRecordCounts::bestGreat},
    {24, 24, 270, 270, &PlayResult::goodCount, &SongRecordCounts::bestGood},
    {48, 24, 300, 300, &PlayResult::missCount, &SongRecordCounts::bestMiss},
    {96, 32, 337, 340, &PlayResult::maxGreatCombo, &SongRecordCounts::bestMaxGreatCombo},
    {128, 12, 376, 370, &PlayResult::maxCombo, &SongRecordCounts::bestMaxCombo},
    {72, 24, 410, 410, &PlayResult::score, &SongRecordCounts::bestScore},
};
static_assert(std::size(kRows) == 6, "GREAT, GOOD, MISS, max great combo, max combo, SCORE");

// The not-stored line: right-aligned up to the judgment column's left edge, in the free band
// between the title and the gauge panel; a long line starts at the title's right end instead.
constexpr int32_t kNotStoredRight = 580, kNotStoredMinLeft = 216, kNotStoredY = 54;
constexpr int32_t kNotStoredTextHeight = 14;
constexpr uint32_t kNotStoredColour = 0x60D0FF;  // amber, as a caution (0xBBGGRR)

// Digits are 16 x 20 in the labels image: 0-4 at x 80 + 16 d on row 0, 5-9 on row 32.
constexpr int32_t kDigitWidth = 16, kDigitHeight = 20, kDigitLeft = 80, kDigitSecondRow = 32;

// The hit-error panel, in the strip right of the heading and above the gauge graph's frame:
// one bar per histogram bin (early ones left of the zero mark) and a line of numbers above
// the not-stored line, the offer of an input offset below it.
struct HitPanelLayout {
  int32_t left, top;  // the bars' top-left corner
  int32_t binWidth;   // pixels per bin, one of them a gap
  int32_t barHeight;  // the fullest bin
  int32_t textY, offerY;
  int32_t textHeight;
  uint32_t earlyColor, lateColor, zeroColor;  // bars and marks: 0xRRGGBB
  uint32_t textColor, offerColor;             // text: 0xBBGGRR
};
constexpr HitPanelLayout kHitPanel = {320, 4,        8,        26,       34,       72,
                                      12,  0x40C0E0, 0xFFA040, 0xC0C0C0, 0xFFFFFF, 0x60E0FF};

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
  back.Blt(600, 40, parts_.resultObjects, &kColumnFrame);
  DrawGraphs(result, frame);
  if (frame == kResultCountUpFrames) {
    const Rect& banner = result.gauge >= kGaugeClear ? kClearedBanner
                         : result.gauge >= 0         ? kFailedBanner
                                                     : kAbortedBanner;
    back.Blt(110, 125, parts_.resultObjects, &banner);
    if (newRecord) back.Blt(200, 430, parts_.resultLetters, &kNewRecordBanner);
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
  platform::TextStyle style;
  style.face = platform::FontFace::Gothic;
  style.height = kNotStoredTextHeight;
  style.color = kNotStoredColour;
  style.shadow = true;
  const std::string shown =
      FitText(*parts_.text, reason, style, kNotStoredRight - kNotStoredMinLeft);
  const int32_t width = parts_.text->Measure(shown, style).width;
  parts_.text->Draw(Back(), std::max(kNotStoredMinLeft, kNotStoredRight - width), kNotStoredY,
                    shown, style);
}

void ResultScreen::DrawHitErrors(const HitErrorSummary& errors, int32_t frame) {
  platform::Plane& back = Back();
  const HitPanelLayout& p = kHitPanel;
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
  back.FillRect(Piece(zeroX, p.top - 2, 1, p.barHeight + 4), p.zeroColor);
  if (parts_.text != nullptr && frame == kResultCountUpFrames) DrawHitText(errors);
}

void ResultScreen::DrawHitText(const HitErrorSummary& errors) {
  const HitPanelLayout& p = kHitPanel;
  platform::TextStyle style;
  style.height = p.textHeight;
  style.color = p.textColor;
  const std::string window = std::to_string(errors.windowMs);
  parts_.text->Draw(Back(), p.left - 6 * static_cast<int32_t>(window.size() + 1) - 4,
                    p.top + p.barHeight - p.textHeight, "-" + window, style);
  parts_.text->Draw(Back(), p.left + p.binWidth * kHitHistogramBins + 2,
                    p.top + p.barHeight - p.textHeight, "+" + window, style);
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
    const int32_t x = kGraphLeft + kColumnWidth * k;
    const Rect bar = Piece(kColumnWidth * k, kBandRows * band, kColumnWidth, h);
    const Rect reflection =
        Piece(kColumnWidth * k, kBandRows * band + kBandRows - h, kColumnWidth, h);
    back.Blt(x, kGraphBase - h, parts_.resultObjects, &bar);
    back.Blt(x, kGraphBase, parts_.resultObjects, &reflection);

    const int32_t column = MarkColumn(result.judgmentHistory[k]);
    if (column < 0) continue;
    const Rect mark = Piece(kMarkLeft + 16 * column, 4 * k, 12, 4);
    back.Blt(600, kMarkBottom - 4 * k, parts_.resultObjects, &mark);
  }
}

void ResultScreen::DrawRows(const PlayResult& result, const SongRecordCounts& best, int32_t frame) {
  platform::Plane& back = Back();
  back.Blt(400, 216, parts_.resultLetters, &kBestHeading);
  for (const Row& row : kRows) {
    const Rect label = Piece(0, row.labelTop, 80, row.labelHeight);
    back.Blt(kLabelX, row.labelY, parts_.resultLetters, &label);
    DrawNumber(kNowX, row.numberY, CountedUp(result.*row.now, frame));
    DrawNumber(kBestX, row.numberY, CountedUp(best.*row.best, frame));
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
    const Rect glyph = Piece(kDigitLeft + kDigitWidth * (d % 5), d < 5 ? 0 : kDigitSecondRow,
                             kDigitWidth, kDigitHeight);
    back.Blt(x + kDigitWidth * i, y, parts_.resultLetters, &glyph);
  }
}

}  // namespace koravi
