// Where the menu screens put their texts and pictures, and in which text styles: one table
// per screen, read by the screen's drawing code and by its tests, so that a place or a style
// is written once. The help words around the screens' own texts are in kHelpLayout
// (screen_help.h).
//
// Positions are pixels of the 640 x 480 back buffer unless a field says it is inside a plate;
// colours are Windows colour values (0xBBGGRR), as platform::TextStyle takes them.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/plane.h"
#include "platform/text.h"

namespace koravi {

enum class Align { kLeft, kCentre, kRight };

// A table's text style: face, cell height, weight, colour and the grey shadow.
constexpr platform::TextStyle MakeTextStyle(platform::FontFace face, int32_t height, int32_t weight,
                                            uint32_t color, bool shadow = false) {
  platform::TextStyle style;
  style.face = face;
  style.height = height;
  style.weight = weight;
  style.color = color;
  style.shadow = shadow;
  return style;
}

// A text style and how the text sits on the x it is drawn at.
struct TextLook {
  platform::TextStyle style;
  Align align = Align::kLeft;
};

// The left edge of a text `width` pixels wide whose anchor is `x`.
constexpr int32_t AlignedLeft(int32_t x, int32_t width, Align align) {
  switch (align) {
    case Align::kCentre: return x - width / 2;
    case Align::kRight: return x - width;
    case Align::kLeft: break;
  }
  return x;
}

// Draws `s` anchored at (x, y) as `align` says, in `style`.
inline void DrawAligned(platform::TextRenderer& text, platform::Plane& dst, int32_t x, int32_t y,
                        std::string_view s, const platform::TextStyle& style, Align align) {
  text.Draw(dst, AlignedLeft(x, text.Measure(s, style).width, align), y, s, style);
}

inline constexpr uint32_t kLayoutWhite = 0xFFFFFF;
inline constexpr uint32_t kMenuCursorRed = 0xC0;  // red 192: the box behind a menu's cursor
// The menu background's keyboard strip starts here: the menus' texts end left of it.
inline constexpr int32_t kMenuBackStripX = 560;

// The title picture with the items centred under it, the cursor's item on a red box.
struct MainMenuLayout {
  int32_t itemsX = 320;  // the items' centre
  int32_t itemsTop = 300;
  int32_t itemHeight = 16;
  int32_t noticeY = 440;  // below the last item, centred like the items
  TextLook item{MakeTextStyle(platform::FontFace::Gothic, 16, 700, kLayoutWhite), Align::kCentre};
  uint32_t cursorBackground = kMenuCursorRed;
};
inline constexpr MainMenuLayout kMainMenuLayout{};

// The status line the music select and the song menu share: the play options in force.
struct StatusLineLayout {
  int32_t y = 440;
  int32_t speedX = 0, hiddenX = 100, silentX = 200;
  int32_t sortX = 280;  // the music select's sort, after "silent"
  platform::TextStyle text = MakeTextStyle(platform::FontFace::Gothic, 16, 700, kLayoutWhite, true);
};
inline constexpr StatusLineLayout kStatusLineLayout{};

// The music select: the song list on the right, the details panel (image slot 6's panel
// with a plate of texts on it) on the left, the comment and the coverage line under it.
struct MusicSelectLayout {
  static constexpr uint32_t kInfoInk = 0x100000;  // dark blue

  // The list plate: rows of titles, the cursor's row on a red box.
  int32_t listX = 418, listY = 32;
  int32_t listWidth = 204, listHeight = 416;
  int32_t listRows = 26, cursorRow = 14, rowHeight = 16;
  platform::TextStyle list = MakeTextStyle(platform::FontFace::Gothic, 16, 700, kLayoutWhite);
  uint32_t cursorBackground = kMenuCursorRed;

  // The details plate over the panel; the places in it are inside the plate.
  int32_t infoX = 16, infoY = 96;
  int32_t infoWidth = 320, infoHeight = 240;
  platform::TextStyle info = MakeTextStyle(platform::FontFace::PGothic, 24, 400, kInfoInk);
  int32_t trackX = 16, trackY = 4;
  int32_t genreX = 24, genreY = 32;
  int32_t titleY = 64;  // centred on the plate, or its first infoWidth pixels
  // The artist and the best score end at infoRight; a wider artist starts at infoMinLeft.
  int32_t infoRight = 310, infoMinLeft = 16;
  int32_t artistY = 96;
  int32_t bestY = 188, countsX = 16;
  int32_t pathX = 2, pathY = 228;
  int32_t pathWidth = 316;  // the plate's width less 2 pixels each side
  platform::TextStyle path = MakeTextStyle(platform::FontFace::Gothic, 12, 400, kInfoInk);

  // Under the panel.
  int32_t commentX = 16, commentY = 368;
  platform::TextStyle comment = MakeTextStyle(platform::FontFace::PGothic, 24, 400, kLayoutWhite);
  int32_t coverageX = 16, coverageY = 408;  // between the comment and the status line
  int32_t coverageWidth = 384;              // ends left of the list's frame (x 406)
  platform::TextStyle coverage =
      MakeTextStyle(platform::FontFace::Gothic, 12, 700, kLayoutWhite, true);
  // The keys of the screen, in the help words' colour, between the coverage line and the
  // status line, left of the list.
  int32_t keysX = 16, keysY = 424;
  platform::TextStyle keys = MakeTextStyle(platform::FontFace::Gothic, 12, 300, 0xFFE0C0);
  int32_t fullNoticeY = 8;  // above the panel, at infoX
  platform::TextStyle menu = MakeTextStyle(platform::FontFace::Gothic, 16, 700, kLayoutWhite);

  // Pieces of image slot 6 and where they go.
  platform::Rect panelPiece = {0, 0, 320, 240};  // drawn at (infoX, infoY)
  platform::Rect clearedMark = {324, 28, 368, 68};
  platform::Rect newMark = {368, 28, 412, 68};
  int32_t markX = 290, markY = 98;
  platform::Rect levelFrame = {16, 272, 208, 328};
  int32_t levelFrameX = 32, levelFrameY = 224;
  // The level bar: one levelStep-wide step of the piece at (levelBarX, levelBarY) per level,
  // up to levelSteps, drawn at (levelBarToX, levelBarToY).
  int32_t levelBarX = 16, levelBarY = 240, levelStep = 32, levelSteps = 8;
  int32_t levelBarToX = 32, levelBarToY = 248;
};
inline constexpr MusicSelectLayout kMusicSelectLayout{};

// The song menu: the title card over the loading picture, the items at the lower right, the
// MIDI song's lines and the coverage line inside the card's frame.
struct SongMenuLayout {
  int32_t itemsX = 500, itemsTop = 340, itemHeight = 16;
  // A list longer than a script's longest (a MIDI song's own items besides every other)
  // starts higher, so that its last item ends here.
  int32_t itemsBottom = 468;
  uint32_t cursorBackground = kMenuCursorRed;
  // The title card's texts keep inside its frame (x cardLeft..cardRight): a longer one is
  // shortened with "...". The genre starts at cardLeft, the title is centred on the card
  // and the artist ends at cardRight (and starts right of the coverage line).
  int32_t cardLeft = 40, cardRight = 600, cardCentre = 320;
  int32_t genreY = 60, titleY = 120, artistY = 200;
  TextLook genre{MakeTextStyle(platform::FontFace::PGothic, 24, 400, kLayoutWhite, true)};
  TextLook title{MakeTextStyle(platform::FontFace::PGothic, 32, 400, kLayoutWhite, true),
                 Align::kCentre};
  TextLook artist{MakeTextStyle(platform::FontFace::PGothic, 24, 400, kLayoutWhite, true),
                  Align::kRight};
  int32_t loadingX = 500, loadingY = 460;     // "Now Loading..."
  int32_t tempoX = 0, tempoY = 420;           // "BPM 110%" when the tempo is not 100 %
  int32_t tempoHintX = 80, tempoHintY = 420;  // how to set the tempo, left of the items
  // A MIDI song's part and hands, inside the card's frame below the rule under the title
  // (y 168); the coverage line under them, its foot level with the artist's. SAVE AS SCRIPT's
  // and REPORT's answers go under the keyboard picture below the card (it ends at y 292),
  // where they are readable and a whole path has the width of the screen.
  int32_t midiLinesX = 40, midiLinesY = 172, midiLineStep = 18;
  int32_t coverageY = 212;
  int32_t noticeX = 16, noticeY = 296;
  int32_t coverageGap = 16;  // between the coverage line and the artist on the card's last line
  int32_t shortcutsX = 16, shortcutsY = 462;  // the Shift shortcuts, in the help lines' style
};
inline constexpr SongMenuLayout kSongMenuLayout{};

// The options: the page names down the left with a star at the page cursor, the rows of the
// page under it in two columns (label, value) with a star at the row cursor; the help lines
// at the foot (kHelpLayout).
struct OptionsLayout {
  int32_t top = 50, lineHeight = 32;  // line n's y: top + lineHeight * n
  int32_t pageStarX = 40, pageNameX = 60;
  int32_t rowStarX = 180, rowLabelX = 200, rowValueX = 400;
  platform::TextStyle text = MakeTextStyle(platform::FontFace::Gothic, 24, 400, kLayoutWhite);
  constexpr int32_t LineY(int32_t line) const { return top + lineHeight * line; }
};
inline constexpr OptionsLayout kOptionsLayout{};

// KEY SET: a table of cells, a row per octave (a column per note) and the wheel row with a
// caption word over each cell, drawn into an image of the whole screen; the keys held at
// the moment along the top edge.
struct KeySetLayout {
  static constexpr uint32_t kBlue = 0xFF0000;
  int32_t labelX = 120;  // "Oct n", "Wheel"
  int32_t cellsX = 170, cellWidth = 30;
  int32_t headerY = 100;  // the note names over the octave cells
  int32_t octaveTop = 120, rowHeight = 20;
  int32_t wheelY = 260;
  int32_t captionX = 184;                        // "Lup  Ldown  Rup  Rdown"
  int32_t wheelCellX[4] = {216, 312, 392, 488};  // each cell right of its caption word
  int32_t heldKeyStep = 30;
  // Every text of the table: the highlighted row, column or cell on dark red.
  platform::TextStyle text = MakeTextStyle(platform::FontFace::Gothic, 16, 300, kLayoutWhite);
  uint32_t emptyCellColor = kBlue;
  uint32_t highlight = 0x00007F;  // red 127
  constexpr int32_t CellX(int32_t column) const { return cellsX + cellWidth * column; }
  constexpr int32_t OctaveY(int32_t row) const { return octaveTop + rowHeight * row; }
};
inline constexpr KeySetLayout kKeySetLayout{};

// The input checks: the KM Controllers' keys and buttons, or the MIDI keyboard's notes
// 24..107 and the pitch bend, as a grid of cells from the top left; the help block at the
// foot (kHelpLayout).
struct InputCheckLayout {
  int32_t columnWidth = 50, lineHeight = 20;
  int32_t controllerBlock = 100;  // controller 2's lines start this far down
  int32_t pitchbendY = 140;       // under the MIDI check's seven octave rows
  // A held key or button is lit behind its text, so that it is found at a glance.
  int32_t heldLightWidth = 48, heldLightHeight = 18;
  uint32_t heldLight = platform::Rgb(127, 0, 0);  // an RGB pixel, not a Windows colour value
  platform::TextStyle text = MakeTextStyle(platform::FontFace::Gothic, 16, 300, kLayoutWhite, true);
  constexpr int32_t CellX(int32_t column) const { return columnWidth * column; }
  constexpr int32_t LineY(int32_t line) const { return lineHeight * line; }
};
inline constexpr InputCheckLayout kInputCheckLayout{};

// The MIDI device screens: one port a line from the top left, the cursor's on a red box,
// "<- in use" a gap after the port in use; the help block at the foot (kHelpLayout).
struct MidiDeviceLayout {
  int32_t lineHeight = 16;
  int32_t inUseGap = 12;
  platform::TextStyle line = MakeTextStyle(platform::FontFace::Gothic, 16, 300, kLayoutWhite);
  uint32_t cursorBackground = kMenuCursorRed;
};
inline constexpr MidiDeviceLayout kMidiDeviceLayout{};

// CHANGE PATH: one folder a line from the top left, the cursor's on a dark red box.
struct PathSelectLayout {
  int32_t lineHeight = 16;
  // A folder wider than this loses its beginning to "...": its last folders tell it apart.
  int32_t pathWidth = 556;
  platform::TextStyle line = MakeTextStyle(platform::FontFace::Gothic, 16, 400, kLayoutWhite);
  uint32_t cursorBackground = 0x7F;  // red 127
};
inline constexpr PathSelectLayout kPathSelectLayout{};

// The text viewer: the caption and the line counter on the first line, the page's lines
// under them, on blue.
struct TextViewerLayout {
  int32_t lineHeight = 16;
  int32_t counterX = 560;
  int32_t captionGap = 8;  // a caption that would come closer to the counter is shortened
  platform::TextStyle text = MakeTextStyle(platform::FontFace::Gothic, 16, 400, kLayoutWhite);
  uint32_t background = 0x800000;  // blue 128
};
inline constexpr TextViewerLayout kTextViewerLayout{};

// RANKING: the heading, then a line per title with its plays in the help lines' style
// ending at playsRight; the help lines at the foot (kHelpLayout).
struct RankingLayout {
  int32_t linesLeft = 32, linesTop = 48, lineHeight = 16;
  int32_t headingY = 14;
  int32_t playsRight = 540;  // left of the menu background's keyboard strip
  int32_t playsGap = 8;      // between a title and its plays; a longer title is shortened
  platform::TextStyle line = MakeTextStyle(platform::FontFace::Gothic, 16, 300, kLayoutWhite);
};
inline constexpr RankingLayout kRankingLayout{};

// The song search's progress over the loading picture.
struct ScanProgressLayout {
  int32_t x = 40, searchingY = 400, countsY = 424;
};
inline constexpr ScanProgressLayout kScanProgressLayout{};

// CALIBRATE: the title, the three items with a star at the cursor, lines of text under them,
// and the display test's mark that flashes on each beat.
struct CalibrationLayout {
  int32_t titleX = 40, titleY = 40;
  int32_t itemsX = 60, itemsTop = 120, itemHeight = 32;
  int32_t starGap = 24;  // the star stands this far left of its item
  int32_t textX = 40, textTop = 120, lineHeight = 28;
  int32_t menuNotesLine = 4;                        // the menu's explanation starts at this line
  int32_t markX = 320, markY = 300, markSize = 80;  // the flash, centred on (markX, markY)
  int32_t beatX = 40, beatY = 420;                  // "beat 5 / 24"
  int32_t flashMs = 120;                            // how long the mark stays lit
  platform::TextStyle title = MakeTextStyle(platform::FontFace::Gothic, 32, 400, kLayoutWhite);
  platform::TextStyle item = MakeTextStyle(platform::FontFace::Gothic, 24, 400, kLayoutWhite);
  platform::TextStyle line = MakeTextStyle(platform::FontFace::Gothic, 20, 400, kLayoutWhite);
  uint32_t offsetsColor = 0x80E0FF;  // the offsets in force, and the offer of a new one
  uint32_t setColor = 0x80FF80;      // an offset just set
  uint32_t unusableColor = 0x8080FF;
  // The mark's pixels (RGB): lit in the display test, lit dimly in the sound test, unlit.
  uint32_t markLit = 0xFFFFFF, markLitDim = 0x606060, markUnlit = 0x202020;
};
inline constexpr CalibrationLayout kCalibrationLayout{};

// A piece of an image: w x h pixels from (x, y).
constexpr platform::Rect Piece(int32_t x, int32_t y, int32_t w, int32_t h) {
  return {x, y, x + w, y + h};
}

// The result screen, drawn from its three images (result parts, background, labels and
// digits): the gauge graph with its reflection, the judgment column, the banners, six rows of
// labels and numbers, the not-stored line and the hit-error panel.
struct ResultLayout {
  // One row of labels and numbers: its label piece (labelWidth wide at x 0 of the labels
  // image) and where the label and the numbers stand on the screen.
  struct Row {
    int32_t labelTop, labelHeight;
    int32_t labelY, numberY;
  };
  // The hit-error panel, in the strip right of the heading and above the gauge graph's frame:
  // one bar per histogram bin (early ones left of the zero mark) and a line of numbers above
  // the not-stored line, the offer of an input offset below it.
  struct HitPanel {
    int32_t left = 320, top = 4;  // the bars' top-left corner
    int32_t binWidth = 8;         // pixels per bin, one of them a gap
    int32_t barHeight = 26;       // the fullest bin
    int32_t textY = 34, offerY = 72;
    // The window's ends as labels beside the bars' foot: "-120" ending windowGapLeft left of
    // the bars (its width taken as windowCharWidth per character), "+120" windowGapRight right
    // of them. The zero mark reaches zeroMarkReach above and below the bars.
    int32_t windowCharWidth = 6, windowGapLeft = 4, windowGapRight = 2;
    int32_t zeroMarkReach = 2;
    platform::TextStyle text = MakeTextStyle(platform::FontFace::Gothic, 12, 400, kLayoutWhite);
    uint32_t offerColor = 0x60E0FF;
    uint32_t earlyColor = 0x40C0E0, lateColor = 0xFFA040, zeroColor = 0xC0C0C0;  // RGB pixels
  };

  // Pieces of the result parts image and where they go.
  platform::Rect columnFrame = Piece(620, 0, 12, 400);
  int32_t columnFrameX = 600, columnFrameY = 40;
  platform::Rect clearedBanner = Piece(0, 310, 420, 52);
  platform::Rect failedBanner = Piece(0, 365, 420, 52);
  platform::Rect abortedBanner = Piece(0, 420, 440, 52);
  int32_t bannerX = 110, bannerY = 125;
  // Pieces of the labels image.
  platform::Rect bestHeading = Piece(0, 144, 80, 18);
  int32_t bestHeadingX = 400, bestHeadingY = 216;
  platform::Rect newRecordBanner = Piece(0, 176, 128, 20);
  int32_t newRecordX = 200, newRecordY = 430;

  // The gauge graph: a column per history entry from graphLeft, bars up from graphBase and
  // their reflections down, each from one of the bands (bandRows high) of the parts image.
  int32_t graphLeft = 120, graphBase = 150, graphColumnWidth = 4, bandRows = 100;
  // The judgment column: a mark per history entry, markHeight high, upwards from markBottom;
  // the marks of GREAT, GOOD and MISS side by side in the parts image from markLeft.
  int32_t marksX = 600, markBottom = 436;
  int32_t markLeft = 572, markStep = 16, markWidth = 12, markHeight = 4;

  // GREAT, GOOD, MISS, max great combo, max combo, SCORE.
  int32_t labelX = 100, labelWidth = 80, nowX = 200, bestX = 360;
  Row rows[6] = {{0, 24, 240, 240},  {24, 24, 270, 270},  {48, 24, 300, 300},
                 {96, 32, 337, 340}, {128, 12, 376, 370}, {72, 24, 410, 410}};
  // Digits are digitWidth x digitHeight in the labels image: 0-4 from digitLeft on row 0,
  // 5-9 on row digitSecondRow; a number is seven cells a digit wide.
  int32_t digitWidth = 16, digitHeight = 20, digitLeft = 80, digitSecondRow = 32;

  // The not-stored line: right-aligned up to the judgment column's left edge, in the free
  // band between the title and the gauge panel; a long line starts at the title's right end.
  int32_t notStoredRight = 580, notStoredMinLeft = 216, notStoredY = 54;
  platform::TextStyle notStored =
      MakeTextStyle(platform::FontFace::Gothic, 14, 400, 0x60D0FF, true);  // amber: a caution

  HitPanel hitPanel;
};
inline constexpr ResultLayout kResultLayout{};

}  // namespace koravi
