#pragma once
// Letters from a real typeface through FreeType, as coverage fields, and the
// distance fields that the bevels are shaped from.

#include <string>

#include "canvas.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace painter {

class Typeface {
 public:
  // Throws std::runtime_error when the file cannot be read as a typeface.
  explicit Typeface(const std::string& path);
  ~Typeface();
  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;

  // The text's coverage (0..1) at a pixel size of the em, cut to its ink and
  // `margin` pixels around it. `tracking` adds pixels between letters;
  // `stretch` scales the letters horizontally and `angle` (radians) turns
  // them. `hinted` snaps the outlines to the pixel grid, for small letters
  // shown as they are. `baseline`, when given, gets the row of the baseline.
  Field render(const std::u32string& text, double pixel_size, double tracking, int margin,
               double stretch = 1.0, bool hinted = false, double angle = 0,
               int* baseline = nullptr) const;

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Puts src over dst with its top-left corner at (x, y), keeping the larger value.
void paste_max(Field& dst, const Field& src, int x, int y);

// Pixels from the outline: positive inside the letters (distance to the
// nearest outside pixel), negative outside, about 0 on the edge at coverage 1/2.
Field signed_distance(const Field& coverage);

}  // namespace painter
