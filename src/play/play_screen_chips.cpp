// Chips on the play screen: the drawing cursor's walk from the chips that have scrolled out
// of the lane to the look-ahead, and each chip's Draw (normal and wheel chips, long and
// ilong chips with their bodies, held and missed heads, LongChip Extend), every sprite cut to
// its column's lane band.
#include <algorithm>
#include <limits>

#include "play/play_screen.h"

namespace koravi {
namespace {

constexpr int64_t kFarOff = std::numeric_limits<int64_t>::max() / 8;
constexpr int32_t kExtendTicks = kTicksPerBeat;  // an unpressed long chip under Extend

// The animation fields of a long or ilong chip: head, then tail, then body.
int32_t LongAnimations(const ChipEvent& chip, bool held) {
  if (chip.kind == kChipLong) return held ? kKeyHeldLongHead : kKeyLongHead;
  return held ? kKeyHeldIlongHead : kKeyIlongHead;
}

}  // namespace

int64_t PlayScreen::Scroll(int32_t factor, int32_t scale, int64_t ticks, int32_t divisor) {
  const int64_t perBeat = int64_t{factor} * scale;
  if (perBeat != 0 && ticks != 0 &&
      (ticks > kFarOff / (perBeat < 0 ? -perBeat : perBeat) ||
       ticks < -kFarOff / (perBeat < 0 ? -perBeat : perBeat)))
    return (perBeat < 0) == (ticks < 0) ? kFarOff : -kFarOff;
  return perBeat * ticks / divisor;
}

int64_t PlayScreen::Pixels(int64_t ticks) const {
  return Scroll(SpeedFactor(parts_.request.speedIndex), Layout().scrollScale, ticks, 96);
}

void PlayScreen::DrawChips() {
  const SkinLayout& l = Layout();
  const int64_t perBeat = int64_t{SpeedFactor(parts_.request.speedIndex)} * l.scrollScale;
  if (perBeat <= 0) return;  // a skin without a scroll scale scrolls nothing
  const int64_t ahead = int64_t{l.judgmentLineOffset} * 96 / perBeat;
  const int64_t behind = (int64_t{l.laneLength} - l.judgmentLineOffset) * 96 / perBeat;
  bool allPassed = true;
  const auto& chips = song_->Chips();
  const int32_t count = static_cast<int32_t>(chips.size());
  for (int32_t n = *drawingCursor_ < 0 ? 0 : *drawingCursor_; n < count; ++n) {
    const ChipEvent& chip = *chips[n];
    if (chip.tick > tick_ + ahead) break;
    if (allPassed && chip.EndTick() < tick_ - behind)
      *drawingCursor_ = n + 1;
    else
      allPassed = false;
    chip.Draw(*this, tick_);
  }
}

int32_t PlayScreen::DrawChip(const ChipEvent& chip, int32_t tick) {
  if (chips_->drawn[chip.number] == 0) return 0;
  if (chip.kind != kChipNormal && chip.kind != kChipLong && chip.kind != kChipIlong) return 0;
  const SkinLayout& l = Layout();
  int64_t x = 0, top = 0;
  const int32_t* key = KeyRecord(chip.slot);
  const int32_t* octave = ShownOctave(chip.slot);
  const int32_t* wheel = ShownWheel(chip.slot);
  if (key != nullptr && octave != nullptr) {
    x = int64_t{octave[kOctaveX]} + key[kKeyX];
    top = int64_t{octave[kOctaveY]} + key[kKeyY];
  } else if (wheel != nullptr && chip.slot != kWheelSlotBase) {
    x = int64_t{wheel[kWheelX]} + wheel[kWheelAX];
    top = int64_t{wheel[kWheelY]} + wheel[kWheelAY];
  } else {
    return 0;
  }
  bandTop_ = top;
  bandBottom_ = top + (parts_.request.hidden != 0 ? l.hiddenLaneLength : l.laneLength);
  const int32_t frame = AnimationFrame(tick);
  int64_t head = int64_t{chip.tick} - tick;
  if (wheel != nullptr) {
    const int32_t side =
        (chip.slot - kWheelSlotBase - 1) % 3;  // 0: 101/104, 1: 102/105, 2: 103/106
    constexpr int32_t kWheelChip[3] = {kWheelDownChip, kWheelMiddleChip, kWheelUpChip};
    DrawLaneSprite(AnimationSprite(wheel[kWheelChip[side]], frame), x, top, Pixels(head));
    return 0;
  }
  if (chip.kind == kChipNormal) {
    DrawLaneSprite(AnimationSprite(key[kKeyNormalChip], frame), x, top, Pixels(head));
    return 0;
  }
  int64_t tail = head + chip.gate;
  if (parts_.request.mode != kModeView) {
    const int32_t judgment = chips_->judgment[chip.number];
    const int32_t holdMark = chips_->holdMark[chip.number];
    if (parts_.settings.longChip == LongChipStyle::kExtend && chips_->pendingHold[chip.number] == 0)
      tail = head + kExtendTicks;
    if (judgment == kJudgeHolding)
      head = holdMark;  // the head stays where it was pressed
    else if (judgment == kJudgeMiss)
      head = int64_t{holdMark} - tick;
  }
  DrawLongChip(chip, x, top, head, tail);
  return 0;
}

void PlayScreen::DrawLongChip(const ChipEvent& chip, int64_t x, int64_t top, int64_t head,
                              int64_t tail) {
  const bool held = chips_->judgment[chip.number] == kJudgeHolding;
  const int32_t frame = AnimationFrame(held ? int64_t{tick_} * 2 : tick_);
  const int32_t* key = KeyRecord(chip.slot);
  const int32_t first = LongAnimations(chip, held);
  const int64_t headPixels = Pixels(head), tailPixels = Pixels(tail);
  DrawBody(AnimationSprite(key[first + 2], frame), x, top, headPixels, tailPixels);
  DrawLaneSprite(AnimationSprite(key[first + 1], frame), x, top, tailPixels);
  DrawLaneSprite(AnimationSprite(key[first], frame), x, top, headPixels);
}

// A chip sprite `pixels` above the judgment line, only while that is inside the lane.
void PlayScreen::DrawLaneSprite(int32_t sprite, int64_t x, int64_t top, int64_t pixels) {
  const SkinLayout& l = Layout();
  const int64_t y = l.judgmentLineOffset - pixels;
  if (y < 0 || y > l.laneLength) return;
  if (const SkinSprite* s = Sprite(sprite))
    DrawSpritePart(sprite, x, top + y, 0, 0, s->width, s->height, bandTop_, bandBottom_);
}

// Copies of the body sprite from the tail down to the head, the last one cut to fit.
void PlayScreen::DrawBody(int32_t sprite, int64_t x, int64_t top, int64_t headPixels,
                          int64_t tailPixels) {
  const SkinLayout& l = Layout();
  const SkinSprite* s = Sprite(sprite);
  if (s == nullptr || s->height <= 0) return;
  auto inLane = [&](int64_t v) {
    v = std::max<int64_t>(v, 0);
    if (parts_.request.hidden != 0) v = std::min<int64_t>(v, l.hiddenLaneLength);
    return std::min<int64_t>(v, l.laneLength);
  };
  const int64_t a = inLane(l.judgmentLineOffset - headPixels);
  const int64_t b = inLane(l.judgmentLineOffset - tailPixels);
  if (a <= b) return;
  const int64_t height = s->height;
  const int64_t full = (a - b) / height, rest = (a - b) % height;
  // Only the copies that can reach the screen are made, whatever the skin's lane length.
  const int64_t start = top + b;
  const int64_t onScreen = start + s->offsetY;
  int64_t i = onScreen + height <= 0 ? (-onScreen) / height : 0;
  for (; i < full && onScreen + i * height < platform::kScreenHeight; ++i)
    DrawSpritePart(sprite, x, start + i * height, 0, 0, s->width, height, bandTop_, bandBottom_);
  if (rest >= 1 && i == full)
    DrawSpritePart(sprite, x, start + full * height, 0, 0, s->width, rest, bandTop_, bandBottom_);
}

}  // namespace koravi
