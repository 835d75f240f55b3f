// The two default skins: "skin\def2oct.txt" (octaves 3 and 4 with large keys and both wheels)
// and "skin\defwide.txt" (all seven octaves and both wheels across 640 pixels). Each skin is
// drawn by code into a few keyed bitmaps (black = transparent) and described by a generated
// skin text whose every sprite points into those bitmaps.
//
// SkinData mirrors the records of a skin text, so the generator fills one, writes it as text,
// and the checks and the play-frame preview read the text back into one.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plane.h"

namespace koravi::artgen {

constexpr int kSkinSprites = 256, kSkinAnimations = 128, kSkinBitmaps = 8, kSkinPictures = 100;
constexpr int kSkinKeys = 12, kSkinOctaves = 7, kSkinWheels = 2;
// Picture records from 50 on are number displays.
constexpr int kFirstNumberRecord = 50, kLastNumberRecord = 66;

struct SkinSprite {
  int32_t plane = 0, sx = 0, sy = 0, w = 0, h = 0, dx = 0, dy = 0;
};

// Field order within each group follows the skin text.
struct SkinKey {
  int32_t x = -1, y = 0;
  // normal; long head, tail, body; held long ×3; ilong ×3; held ilong ×3
  std::array<int32_t, 13> chip{};
  std::array<int32_t, 4> pressed{};  // first offset y, sprite; second offset y, sprite
  std::array<int32_t, 6> flash{};    // GREAT offset y, animation, ms; GOOD the same
  std::array<int32_t, 2> guide{};    // offset y, sprite
};

struct SkinOctave {
  int32_t x = -1, y = 0;
  std::array<int32_t, 6> base{};     // two layers of offset x, offset y, sprite
  std::array<int32_t, 3> overlay{};  // offset x, offset y, sprite
  std::array<int32_t, 6> word{};     // offset x, offset y, light ms, GREAT, GOOD, MISS sprites
};

struct SkinWheel {
  int32_t x = -1, y = 0;
  std::array<int32_t, 3> chip{};    // animations for the middle, up (103/106), down (101/104)
  std::array<int32_t, 5> layerA{};  // offset x, offset y, base, held up, held down sprites
  std::array<int32_t, 5> layerB{};
  std::array<int32_t, 3> overlay{};
  std::array<int32_t, 8> flash{};  // GREAT offset x, y, animation, ms; GOOD the same
  int32_t lightGroup = 0;
};

struct SkinData {
  std::array<std::string, kSkinBitmaps> bitmaps;  // game paths, "skin\..."
  std::array<SkinSprite, kSkinSprites> sprites{};
  std::array<std::array<int32_t, 4>, kSkinAnimations> animations{};
  int32_t laneLength = 0, lineOffset = 0, hiddenLength = 0, scrollScale = 0;
  std::array<SkinKey, kSkinKeys> keys{};
  std::array<SkinOctave, kSkinOctaves> octaves{};
  std::array<SkinWheel, kSkinWheels> wheels{};
  int32_t gaugeX = -1, gaugeY = 0, gaugeSprite = 0;
  int32_t historyX = -1, historyY = 0;
  std::array<int32_t, 4> history{};  // GREAT, GOOD, MISS bar sprites, frame sprite
  int32_t titleX = -1, titleY = 0;
  std::array<std::array<int32_t, 3>, kSkinPictures> pictures{};  // x, y, sprite or shown
};

struct SkinBitmapFile {
  int slot = 0;
  std::string file;  // name inside skin/
  platform::Plane plane;
};

struct DefaultSkin {
  std::string file;  // name inside skin/
  SkinData data;
  std::string text;  // the skin file as written
  std::vector<SkinBitmapFile> bitmaps;
};

DefaultSkin BuildSkin2Oct();
DefaultSkin BuildSkinWide();
// def2oct then defwide.
std::vector<DefaultSkin> BuildDefaultSkins();

// The skin text of `data`: records in the order drawing uses them, with comment lines; the
// first comment says what the skin is (`title`).
std::string WriteSkinText(const SkinData& data, const std::string& title);
// Reads a skin text as the game does: a line counts only when it ends with a line feed, ";"
// starts a comment, the record number comes before ":", values that do not read stop the
// record, and numbers outside a table are ignored. `data` should start reset.
void ReadSkinText(const std::string& text, SkinData* data);

// Chips, pressed keys and flashes for a preview frame, as a play would leave them.
struct MockChip {
  int slot;      // note slot: octave * 14 + position, or 101..106
  int kind;      // 0 normal, 1 long, 2 ilong
  int beats16;   // head distance from the judgment line in 1/16 beats (negative: passed)
  int length16;  // long and ilong: length in 1/16 beats
  bool held;     // long and ilong: being held
};
struct MockScene {
  int speedFactor = 2;       // x1
  bool translucent = false;  // flashes blended, as the Translucent option does
  int tick = 0;
  std::vector<MockChip> chips;
  std::vector<int> pressed;  // lanes down
  struct Flash {
    int slot, kind, frame;  // kind 0 GREAT, 1 GOOD; frame 3 first .. 0 last
  };
  std::vector<Flash> flashes;
  std::vector<int> guides;
  std::array<int, 7> lights{};  // judge light kind + 1 per octave group (0: off)
  int gauge = 40000, score = 0, combo = 0, bpm = 120, progress = 0;
  int great = 0, good = 0, miss = 0, maxCombo = 0;
  std::array<int, 100> history{};
  std::string title;
};
// A play frame drawn from a skin's records and bitmaps the way the play screen draws one,
// with the small font of image/font.bmp for the numbers.
platform::Plane MockPlayFrame(const SkinData& skin, const std::vector<platform::Plane>& planes,
                              const platform::Plane& font, const MockScene& scene);
// Sample scenes: the opening bars and the middle of a song with held long chips and flashes.
MockScene MockSceneOpening(bool wide);
MockScene MockSceneMiddle(bool wide);

}  // namespace koravi::artgen
