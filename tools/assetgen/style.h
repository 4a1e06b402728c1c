#pragma once

// The look of the pack: a country pulling show at dusk. Every painter takes
// its colours from here so the screens agree with each other.

#include "canvas.h"

namespace assetgen::style {

inline const Rgba skyTop = rgb(22, 26, 58);
inline const Rgba skyMid = rgb(92, 52, 98);
inline const Rgba skyGlow = rgb(240, 132, 58);
inline const Rgba dirt = rgb(122, 80, 44);
inline const Rgba dirtDark = rgb(70, 44, 24);
inline const Rgba grass = rgb(46, 78, 38);
inline const Rgba gold = rgb(243, 171, 10);
inline const Rgba goldLight = rgb(255, 214, 102);
inline const Rgba ember = rgb(214, 86, 20);
inline const Rgba ink = rgb(40, 20, 8);
inline const Rgba cream = rgb(255, 247, 226);
inline const Rgba steel = rgb(150, 156, 166);
inline const Rgba steelDark = rgb(62, 66, 74);
inline const Rgba panelDark = rgb(34, 28, 36);
inline const Rgba panelEdge = rgb(120, 84, 40);
inline const Rgba green = rgb(70, 200, 80);
inline const Rgba red = rgb(220, 48, 36);
inline const Rgba amber = rgb(250, 190, 30);

inline constexpr const char* CAPTION_FONT =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf";
inline constexpr const char* PLAIN_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

}  // namespace assetgen::style
