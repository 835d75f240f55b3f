// The default artwork of the game: the nine fixed images of the image folder, each drawn
// by code at the sizes and piece positions the screens cut from them. Slots 0-7 are keyed on
// black, so black appears only where a piece is meant to be transparent.
#pragma once
#include <string>
#include <vector>

#include "canvas.h"
#include "platform/plane.h"

namespace koravi::artgen {

struct ArtImage {
  const char* file;  // name inside image/
  platform::Plane (*draw)();
};

platform::Plane DrawTitle();          // title.bmp, 640 x 480: main menu
platform::Plane DrawDataLoad();       // dataload.bmp, 640 x 480: song menu and loading
platform::Plane DrawSmallFont();      // font.bmp, 160 x 64: 12 x 12 glyphs on a 16-pixel grid
platform::Plane DrawResultObjects();  // resultobj.bmp, 640 x 480: graph bands, marks, banners
platform::Plane DrawResultBack();     // resultbg.bmp, 640 x 480
platform::Plane DrawSelectBack();     // selback.bmp, 640 x 480: music select
platform::Plane DrawSelectParts();    // koravi_selectm_obj0.bmp, 416 x 336: panel, marks, level
platform::Plane DrawMenuBack();       // kabe.bmp, 640 x 480: plain menu screens
platform::Plane DrawResultLabels();   // result_moji2.bmp, 160 x 200: labels and digits, opaque

// In slot order.
const std::vector<ArtImage>& AllArtwork();

// Flat colour shared by the result table in resultbg and the opaque label image, so the
// labels and digits sit on it without seams.
Color ResultPanelColor();

// Shared motifs.
void DrawNightSky(Canvas& c, uint32_t seed, float starsUntilY);
// A keyboard in perspective between two horizontal lines: the top edge [topL, topR] at
// y0, the bottom edge [botL, botR] at y1, with `whiteKeys` white keys.
void DrawPerspectiveKeyboard(Canvas& c, float y0, float y1, float topL, float topR, float botL,
                             float botR, int whiteKeys, float alpha);
void DrawPanel(Canvas& c, float x0, float y0, float x1, float y1, float radius, Color edge,
               float fillAlpha);

}  // namespace koravi::artgen
