/*
 * Turns a string into a coverage field with FreeType, and coverage into signed distances from the
 * outline. Rendering first rasterises the glyphs one by one, noting their places relative to the
 * baseline while the bounds of the ink grow, then merges them into one field cut to those bounds.
 * The distances come from two Euclidean transforms, one towards each side of the half-coverage
 * edge. Rendering sets size and transform on the object's one face, so calls on the same object
 * must not overlap.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <climits>
#include <stdexcept>

namespace painter {

Typeface::Typeface(const std::string& path) {
  if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType does not start");
  if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
    // A destructor does not run when its constructor throws, so the library is released here.
    FT_Done_FreeType(library_);
    throw std::runtime_error("cannot read the typeface " + path);
  }
}

Typeface::~Typeface() {
  // The face goes first: closing the library also frees its faces and would leave this handle
  // dangling.
  FT_Done_Face(face_);
  FT_Done_FreeType(library_);
}

Field Typeface::render(const std::u32string& text, double pixel_size, double tracking,
                       int margin, double stretch, bool hinted, double angle,
                       int* baseline) const {
  // At 72 dpi a point is a pixel; sizes count in 64ths, so 50 pixels become 3200.
  FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(pixel_size * 64)), 72, 72);
  auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v * 65536)); };
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // Stretches first, then turns, in 16.16 fixed point. FreeType's y axis points up, so a positive
  // angle turns anticlockwise.
  FT_Matrix matrix{fixed(c * stretch), fixed(-s), fixed(s * stretch), fixed(c)};
  FT_Set_Transform(face_, &matrix, nullptr);
  const FT_Int32 flags = FT_LOAD_RENDER | (hinted ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING);

  struct Placed {
    Field coverage;
    int left, top;
  };
  std::vector<Placed> glyphs;
  int min_x = INT_MAX, min_y = INT_MAX, max_x = INT_MIN, max_y = INT_MIN;
  double pen = 0;
  FT_UInt previous = 0;
  for (char32_t ch : text) {
    const FT_UInt index = FT_Get_Char_Index(face_, ch);
    if (previous != 0 && index != 0 && FT_HAS_KERNING(face_)) {
      FT_Vector kern;
      FT_Get_Kerning(face_, previous, index, FT_KERNING_UNFITTED, &kern);
      // Kerning arrives untransformed and needs the stretch here; the glyph's advance already
      // includes it.
      pen += kern.x / 64.0 * stretch;
    }
    previous = index;
    if (FT_Load_Glyph(face_, index, flags) != 0) continue;
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Only the placement is rounded; pen keeps its fraction, so errors do not add up along the
    // text. Rows count downwards from the baseline: a bitmap_top of 30 gives top -30.
    Placed placed{Field(bitmap.width, bitmap.rows), static_cast<int>(std::lround(pen)) + slot->bitmap_left,
                  -slot->bitmap_top};
    for (unsigned y = 0; y < bitmap.rows; ++y) {
      for (unsigned x = 0; x < bitmap.width; ++x) {
        placed.coverage.at(x, y) = bitmap.buffer[y * bitmap.pitch + x] / 255.0;
      }
    }
    // A space has no ink and must not widen the bounds, but still moves the pen.
    if (bitmap.width > 0 && bitmap.rows > 0) {
      min_x = std::min(min_x, placed.left);
      min_y = std::min(min_y, placed.top);
      max_x = std::max(max_x, placed.left + static_cast<int>(bitmap.width));
      max_y = std::max(max_y, placed.top + static_cast<int>(bitmap.rows));
      glyphs.push_back(std::move(placed));
    }
    pen += slot->advance.x / 64.0 + tracking;
  }
  FT_Set_Transform(face_, nullptr, nullptr);
  if (glyphs.empty()) {
    if (baseline != nullptr) *baseline = margin;
    return Field(2 * margin, 2 * margin);
  }
  if (baseline != nullptr) *baseline = margin - min_y;
  Field out(max_x - min_x + 2 * margin, max_y - min_y + 2 * margin);
  for (const Placed& g : glyphs) paste_max(out, g.coverage, g.left - min_x + margin, g.top - min_y + margin);
  return out;
}

void paste_max(Field& dst, const Field& src, int x, int y) {
  for (int j = 0; j < src.height; ++j) {
    for (int i = 0; i < src.width; ++i) {
      const int tx = x + i;
      const int ty = y + j;
      if (tx < 0 || ty < 0 || tx >= dst.width || ty >= dst.height) continue;
      dst.at(tx, ty) = std::max(dst.at(tx, ty), src.at(i, j));
    }
  }
}

namespace {

// Squared distance transform of one line (Felzenszwalb and Huttenlocher).
void distance_line(const std::vector<double>& f, std::vector<double>& d) {
  // Keeps the lower envelope of the parabolas (x - q)^2 + f[q]: v holds their apexes, and
  // z[k]..z[k + 1] is the stretch where parabola k is lowest.
  const int n = static_cast<int>(f.size());
  std::vector<int> v(n);
  std::vector<double> z(n + 1);
  int k = 0;
  v[0] = 0;
  z[0] = -1e300;
  z[1] = 1e300;
  for (int q = 1; q < n; ++q) {
    double s;
    for (;;) {
      const int p = v[k];
      // Where the two parabolas cross: with f zero at p = 0 and q = 3, s = 9 / 6 = 1.5, halfway. A
      // crossing at or before z[k] means parabola k is hidden, so it is dropped.
      s = ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * q - 2.0 * p);
      if (s > z[k] || k == 0) break;
      --k;
    }
    if (s <= z[k]) s = z[k];
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = 1e300;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    // Reads f behind q too, so d must be a separate vector.
    d[q] = double(q - v[k]) * (q - v[k]) + f[v[k]];
  }
}

// Distance from every pixel to the nearest pixel where `target` holds.
Field distance_to(const Field& coverage, bool inside) {
  // Finite, because infinities would subtract to NaN in the crossing formula. If no pixel is a
  // target, every distance ends as 1e6.
  const double far = 1e12;
  Field squared(coverage.width, coverage.height);
  for (size_t i = 0; i < coverage.cells.size(); ++i) {
    const bool is_inside = coverage.cells[i] >= 0.5;
    squared.cells[i] = is_inside == inside ? 0.0 : far;
  }
  std::vector<double> f, d;
  f.resize(coverage.height);
  d.resize(coverage.height);
  // Columns first, then rows over their results; the values stay squared until the last pass
  // because only squares add up across the axes.
  for (int x = 0; x < coverage.width; ++x) {
    for (int y = 0; y < coverage.height; ++y) f[y] = squared.at(x, y);
    distance_line(f, d);
    for (int y = 0; y < coverage.height; ++y) squared.at(x, y) = d[y];
  }
  f.resize(coverage.width);
  d.resize(coverage.width);
  for (int y = 0; y < coverage.height; ++y) {
    for (int x = 0; x < coverage.width; ++x) f[x] = squared.at(x, y);
    distance_line(f, d);
    for (int x = 0; x < coverage.width; ++x) squared.at(x, y) = std::sqrt(d[x]);
  }
  return squared;
}

}  // namespace

Field signed_distance(const Field& coverage) {
  // A pixel is 0 in the map of its own side, so the other map is read: neighbours across an edge,
  // both at distance 1, become 0.5 and -0.5.
  const Field to_inside = distance_to(coverage, true);
  const Field to_outside = distance_to(coverage, false);
  Field out(coverage.width, coverage.height);
  for (size_t i = 0; i < out.cells.size(); ++i) {
    // The edge lies half a pixel beyond the last pixel on its side.
    out.cells[i] = coverage.cells[i] >= 0.5 ? to_outside.cells[i] - 0.5 : 0.5 - to_inside.cells[i];
  }
  return out;
}

}  // namespace painter
