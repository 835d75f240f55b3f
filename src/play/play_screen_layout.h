// Where the play screen draws what the skin does not place, and in which text styles: the
// title and word plates, VIEW MODE's keys, the small font's characters, the timing marks,
// the gauge history's rows and the PC key names on the keyboard. One table, read by the
// play screen's drawing and by its tests; everything else of the frame is the skin's.
#pragma once
#include <cstdint>

#include "platform/text.h"

namespace koravi {

struct PlayScreenLayout {
  // The word plate, centred on wordPlateX, and VIEW MODE's keys under it.
  int32_t wordPlateX = 320, wordPlateY = 420;
  int32_t viewHelpX = 8, viewHelpY = 462;
  platform::TextStyle viewHelp{platform::FontFace::Gothic, 12, 400, 0x80FFFF};  // light yellow
  // The title plate (white with the grey shadow, shadowOffset more room each way) and the
  // word plate (a dark outline a pixel round the text, and a third of the text's height more
  // room below for the descenders of g, j, p, q and y).
  platform::TextStyle title{platform::FontFace::PGothic, 24, 300, 0xFFFFFF, true};
  int32_t shadowOffset = 2;
  platform::TextStyle word{platform::FontFace::PGothic, 24, 300, 0xCFFFAF};
  uint32_t wordOutlineColor = 0x1F0000;  // red 0, green 0, blue 31
  int32_t descenderRoomPart = 3;
  // The small font image: glyphSize x glyphSize glyphs glyphCell pixels apart; on the screen
  // its characters stand characterStep apart.
  int32_t glyphSize = 12, glyphCell = 16, characterStep = 10;
  int32_t timingMarkGap = 4;     // between a GOOD word and its FAST / SLOW
  int32_t historyRowHeight = 4;  // a gauge history entry's row
  // The PC key names: bold, smaller on keys narrower than narrowKeyWidth; dark blue on the
  // white keys, white on the black keys and (with the shadow) on the wheels. A name stands
  // blackKeyMargin above a black key's bottom, whiteKeyMargin above a white key's (room for
  // the octave's label on its C), and wheelMargin inside a wheel's end.
  int32_t nameHeight = 12, narrowNameHeight = 10, narrowKeyWidth = 20, nameWeight = 700;
  uint32_t nameOnWhiteKey = 0x602010, nameOnBlackKey = 0xFFFFFF;
  int32_t blackKeyMargin = 3, whiteKeyMargin = 16, wheelMargin = 3;
};
inline constexpr PlayScreenLayout kPlayScreenLayout{};

}  // namespace koravi
