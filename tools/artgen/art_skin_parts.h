// The pieces of the default skins, each drawn as its own keyed plane (black = transparent)
// at the sizes a skin's geometry gives. The skin builder packs them into the skin bitmaps.
#pragma once
#include <string>

#include "canvas.h"
#include "platform/plane.h"

namespace koravi::artgen {

// Sizes of one skin. Columns are relative to the octave's origin; the lane band runs from
// the origin down `laneLength` pixels and the keyboard lies right under it.
struct SkinGeometry {
  const char* name;  // file stem: "def2oct", "defwide"
  int firstOctave, octaves;
  int x0;  // screen x of the first shown octave
  int laneTop, laneLength, lineOffset, hiddenLength, scrollScale;
  int whiteW, blackW, whiteH, blackH;
  int chipH;
  int wheelW;
  int wheelX[2];
  int flashSize, wordSize;
  int beamH;
  int OctaveWidth() const { return whiteW * 7; }
};

// Semitone keys c..b: black or white, the column's x within the octave and its width.
bool IsBlackKey(int semitone);
int KeyColumnX(const SkinGeometry& g, int semitone);
int KeyColumnW(const SkinGeometry& g, int semitone);
// The white key (0..6, c..b) a semitone lies on or right of.
int WhiteIndex(int semitone);

enum ChipKind { kChipNormal, kChipLong, kChipIlong, kChipWheel };
enum ChipPart { kPartSingle, kPartHead, kPartTail, kPartBody };

// Lane band of one octave: columns, black-key strips, octave edge and the glow near the line.
platform::Plane LaneBack(const SkinGeometry& g);
// The judgment line across `width` pixels, 7 pixels tall, the line in its middle row.
platform::Plane JudgmentLine(int width, Color core, Color glow);
// The keyboard of one octave, whiteH tall: a felt strip and shaded white and black keys, its
// C key marked with the octave's name.
platform::Plane Keyboard(const SkinGeometry& g, int octave);
// A pressed key (the visible part of a white key, or a black key), keyboard-relative: the
// plane has the keyboard's height, its x is the key's column.
platform::Plane PressedKey(const SkinGeometry& g, int semitone);
// The light that rises from a held key: the lane band under its column, lit from below.
platform::Plane KeyBeam(const platform::Plane& laneBack, const SkinGeometry& g, int semitone);
platform::Plane GuideMark(int size);

// One animation frame (0..3) of a chip piece. Body frames tile vertically.
platform::Plane Chip(ChipKind kind, ChipPart part, bool blackKey, bool held, int w, int h,
                     int frame);
// Wheel chips: 0 middle, 1 up, 2 down.
platform::Plane WheelChip(int which, int w, int h, int frame);

// Wheel parts: the lane, the light of a held direction (up or down), the roller under the
// lane (plain, or lit for a held direction).
platform::Plane WheelLane(const SkinGeometry& g);
platform::Plane WheelBeam(const platform::Plane& wheelLane, const SkinGeometry& g, bool up);
platform::Plane WheelRoller(const SkinGeometry& g, int held);  // 0 none, 1 up, 2 down

// Flash frame f (3 is the first shown, 0 the last) of size x size; kind 0 GREAT, 1 GOOD.
platform::Plane Flash(int kind, int size, int frame);
// Judgment word: 0 GREAT, 1 GOOD, 2 MISS.
platform::Plane JudgmentWord(int kind, int size);

// HUD pieces.
platform::Plane HudLabel(const std::string& text, int size, Color top, Color bottom);
platform::Plane NumberWell(int w, int h);
platform::Plane GaugeBar(int w, int h);
// The gauge's track, `pad` pixels around the bar, with the clear line marked at 70 %.
platform::Plane GaugeFrame(int w, int h, int pad);
platform::Plane HistoryBar(int kind, int w);  // 400 tall; 0 GREAT, 1 GOOD, 2 MISS
platform::Plane HistoryFrame(int w, int pad);
platform::Plane SmallLogo(int size);

// Helpers on keyed planes.
platform::Plane Cut(const platform::Plane& p, platform::Rect r);
platform::Plane FromCanvas(const Canvas& c);

}  // namespace koravi::artgen
