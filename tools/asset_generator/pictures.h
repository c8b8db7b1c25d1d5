#pragma once
// The ten pictures of the show, each painted for the scene that shows it.

#include "bitmap.h"
#include "text.h"

namespace painter {

// The full-screen title (640 x 480): the name over a dusk landscape.
IndexedImage paint_title(const Typeface& face);

// The embossed relief (320 x 240): its colour picture, and its displacement
// map with red = 128 - dx / 2 and green = 128 + dy / 2 from the same heights.
struct Relief {
  IndexedImage colour;
  IndexedImage normals;
};
Relief paint_relief(const Typeface& face);

// Textures of 256 x 256 that repeat without a seam.
IndexedImage paint_clouds();
IndexedImage paint_glyph_texture(const Typeface& face);
IndexedImage paint_organic_texture();
IndexedImage paint_tiles();

// The ball's coordinate map (256 x 256, 24 bits): red 0 on the disc, where
// blue and green are the sphere's texture coordinates; white around it.
RgbImage paint_ball_map();

// The 256 x 256 sheet of 32 x 32 cells: A..Z in cells 33..58, the rest black.
IndexedImage paint_font_sheet(const Typeface& face);

// The 571 x 107 banner of the loading screen.
IndexedImage paint_logo(const Typeface& face);

}  // namespace painter
