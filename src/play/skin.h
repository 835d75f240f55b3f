// Skins: the text file that lays out the play screen, its in-memory form (SkinLayout) and the
// loading of the bitmaps it names into the skin planes.
//
// Invariants:
//  - Every table is a fixed-size array addressed by number; a line that names a number
//    outside a table (sprite 0..255, animation 0..127, bitmap slot 0..7, picture 0..99, key,
//    wheel and octave groups) is ignored, so no skin can write outside the layout.
//  - A value that cannot be read leaves its field and the following ones of that line as
//    they were (partial groups keep the rest of the group).
//  - Numbers are read into 32 bits with saturation; every consumer of layout values widens
//    its arithmetic, so hostile numbers draw nothing rather than overflow.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "play/play.h"
#include "platform/error_log.h"
#include "platform/plane.h"

namespace koravi {

constexpr int32_t kSkinPlaneCount = 8;  // planes 1..7 are loaded; 0 is never loaded
constexpr int32_t kSkinNameSize = 64;   // 63 characters and the terminating NUL
constexpr int32_t kSpriteCount = 256;
constexpr int32_t kAnimationCount = 128;
constexpr int32_t kAnimationFrames = 4;
constexpr int32_t kSkinKeyCount = 12;  // c, c#, d, d#, e, f, f#, g, g#, a, a#, b
constexpr int32_t kWheelCount = 2;     // left (slots 101..103), right (104..106)
constexpr int32_t kPictureCount = 100;
constexpr int32_t kStaticPictureCount = 50;  // records 0..49: pictures; 50..66: numbers
constexpr int32_t kFirstNumberRecord = 50;
constexpr int32_t kLastNumberRecord = 66;

struct SkinSprite {
  int32_t plane = 0;  // 1..7; 0 and -1 show nothing
  int32_t sourceX = 0, sourceY = 0, width = 0, height = 0;
  int32_t offsetX = 0, offsetY = 0;
};

// Key record (one per semitone of an octave): 27 values in five groups.
enum SkinKeyField : int32_t {
  kKeyX,  // group 0: relative to the octave origin
  kKeyY,
  kKeyNormalChip,  // group 1: chip animations
  kKeyLongHead,
  kKeyLongTail,
  kKeyLongBody,
  kKeyHeldLongHead,
  kKeyHeldLongTail,
  kKeyHeldLongBody,
  kKeyIlongHead,
  kKeyIlongTail,
  kKeyIlongBody,
  kKeyHeldIlongHead,
  kKeyHeldIlongTail,
  kKeyHeldIlongBody,
  kKeyPressed1OffsetY,  // group 2: pressed key, two layers
  kKeyPressed1Sprite,
  kKeyPressed2OffsetY,
  kKeyPressed2Sprite,
  kKeyGreatFlashOffsetY,  // group 3: flashes; GOOD's three follow GREAT's
  kKeyGreatFlashAnimation,
  kKeyGreatFlashTime,
  kKeyGoodFlashOffsetY,
  kKeyGoodFlashAnimation,
  kKeyGoodFlashTime,
  kKeyGuideOffsetY,  // group 4: guide mark
  kKeyGuideSprite,
  kKeyFieldCount
};
constexpr int32_t kKeyFlashFields = 3;  // per flash kind

// Octave group record: 17 values in four groups.
enum SkinOctaveField : int32_t {
  kOctaveX,  // group 0: origin; x -1 = the octave is not shown
  kOctaveY,
  kOctaveBase1X,  // group 1: two base layers
  kOctaveBase1Y,
  kOctaveBase1Sprite,
  kOctaveBase2X,
  kOctaveBase2Y,
  kOctaveBase2Sprite,
  kOctaveOverlayX,  // group 2
  kOctaveOverlayY,
  kOctaveOverlaySprite,
  kOctaveWordX,  // group 3: judgment word
  kOctaveWordY,
  kOctaveLightTime,
  kOctaveGreatWord,
  kOctaveGoodWord,
  kOctaveMissWord,
  kOctaveFieldCount
};

// Wheel record: 27 values in seven groups. Layer A's position is also the chip column.
enum SkinWheelField : int32_t {
  kWheelX,  // group 0: origin; x -1 = no wheel
  kWheelY,
  kWheelMiddleChip,  // group 1: chip animations of 102/105, 103/106, 101/104
  kWheelUpChip,
  kWheelDownChip,
  kWheelAX,  // group 2: layer A
  kWheelAY,
  kWheelABase,
  kWheelAUpHeld,    // while 103/106 is held
  kWheelADownHeld,  // while 101/104 is held
  kWheelBX,         // group 3: layer B
  kWheelBY,
  kWheelBBase,
  kWheelBUpHeld,
  kWheelBDownHeld,
  kWheelOverlayX,  // group 4
  kWheelOverlayY,
  kWheelOverlaySprite,
  kWheelGreatFlashX,  // group 5: flashes; GOOD's four follow GREAT's
  kWheelGreatFlashY,
  kWheelGreatFlashAnimation,
  kWheelGreatFlashTime,
  kWheelGoodFlashX,
  kWheelGoodFlashY,
  kWheelGoodFlashAnimation,
  kWheelGoodFlashTime,
  kWheelLightGroup,  // group 6: the octave group whose judgment word the wheel lights
  kWheelFieldCount
};
constexpr int32_t kWheelFlashFields = 4;  // per flash kind
constexpr int32_t kWheelLayerFields = 5;  // layer B follows layer A

struct SkinPicture {
  int32_t x = 0, y = 0, z = 0;  // z: sprite (pictures) or shown flag (numbers)
};

struct SkinLayout {
  char bitmapNames[kSkinPlaneCount][kSkinNameSize] = {};
  SkinSprite sprites[kSpriteCount] = {};
  int32_t animations[kAnimationCount][kAnimationFrames] = {};
  int32_t laneLength = 0;
  int32_t judgmentLineOffset = 0;
  int32_t hiddenLaneLength = 0;
  int32_t scrollScale = 0;  // pixels per beat at x1
  int32_t keys[kSkinKeyCount][kKeyFieldCount] = {};
  int32_t octaves[kJudgeLightCount][kOctaveFieldCount] = {};
  int32_t wheels[kWheelCount][kWheelFieldCount] = {};
  int32_t gaugeX = 0, gaugeY = 0, gaugeSprite = 0;
  int32_t historyX = 0, historyY = 0;
  int32_t historyGreat = 0, historyGood = 0, historyMiss = 0, historyFrame = 0;
  int32_t titleX = 0, titleY = 0;
  int32_t titleExtra[6] = {};  // read (in reverse order) and never used
  int32_t titleLast = 0;       // read and never used
  SkinPicture pictures[kPictureCount] = {};
  std::string loadedName;  // the skin file loaded last
};

// The records a skin file may hold: the numbers first..end-1 are read by `read`, given the
// number's place in the range (number - first). A number in no range is not a record of the
// format, and its line is skipped. The grouped records (keys, wheels, octaves) have ten
// numbers per item, the last digit the group; the others one.
struct SkinRecord {
  const char* name;
  int32_t first, end;
  int32_t numbersPerItem;
  void (*read)(SkinLayout* layout, int32_t index, std::string_view values);
};
inline constexpr size_t kSkinRecordKinds = 16;
// Every record the reader knows, in the order of their numbers.
extern const std::array<SkinRecord, kSkinRecordKinds> kSkinRecords;

// Before a file is read: sprite planes, picture z, bitmap names and the x of keys, octaves,
// wheels, gauge, history bar and title plate. Animations, lane geometry and the scroll scale
// carry over from the previous skin.
void ResetSkinLayout(SkinLayout* layout);
// Every line of `text` (already in text mode: CR LF read as LF) into the layout. A last line
// without a line feed is not read; lines are at most 255 characters (a longer one reads on as
// a further line).
void ReadSkinText(SkinLayout* layout, std::string_view text);
// One line without its line feed.
void ReadSkinLine(SkinLayout* layout, std::string_view line);
// The flash and light times judgment reads. A wheel without a record lights nothing.
SkinTimes SkinTimesOf(const SkinLayout& layout);

// The skin in use and the planes its bitmaps go into (the game's skin image slots).
class Skin {
 public:
  // `log` gets one line per file that cannot be read (null: no log).
  Skin(std::array<platform::Plane, kSkinPlaneCount>& planes, platform::ErrorLog* log);
  // Nothing happens when `fileName` equals the name loaded last (also after a failure).
  // Otherwise the name is remembered, the layout reset, the file read through the resource
  // reader and the named bitmaps loaded with black as the transparent colour. Returns true
  // when the file was read this time.
  bool Load(const char* fileName);
  const SkinLayout& Layout() const { return layout_; }
  const platform::Plane& SkinPlane(int32_t i) const { return planes_[static_cast<size_t>(i)]; }

 private:
  void LoadBitmaps();

  std::array<platform::Plane, kSkinPlaneCount>& planes_;
  platform::ErrorLog* log_;
  SkinLayout layout_;
};

}  // namespace koravi
