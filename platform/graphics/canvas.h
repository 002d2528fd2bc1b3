#pragma once
#include <string_view>

#include "bitmap.h"
#include "color.h"
#include "geometry.h"

namespace kovo {

class Graphic;

enum FontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A canvas draws every text in the bundled bitmap sans at its one size: the style picks regular
// or bold.
struct Font {
  unsigned style = 0;
  Color color = clWindowText;
};

struct Brush {
  Color color = clWhite;
};

// A drawing surface over a bitmap. Texts are single-byte Windows-1252; every operation is
// clipped to the bitmap.
class Canvas {
 public:
  explicit Canvas(Bitmap& target) : target_(&target) {}

  Bitmap& bitmap() { return *target_; }
  const Bitmap& bitmap() const { return *target_; }

  Font font;
  Brush brush;

  // Draws `text` with its cell's top-left at (x, y) on an opaque box of the brush colour that
  // covers exactly the text's extent.
  void TextOut(int x, int y, std::string_view cp1252);
  int TextWidth(std::string_view cp1252) const;
  int TextHeight(std::string_view cp1252) const;
  void FillRect(const Rect& r);
  // Draws nothing for an absent graphic.
  void StretchDraw(const Rect& r, const Graphic* graphic);
  // The graphic at its own size with its top-left at (x, y).
  void Draw(int x, int y, const Graphic* graphic);

 private:
  Bitmap* target_;
};

}  // namespace kovo
