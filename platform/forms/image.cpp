#include "image.h"

#include <QPainter>

#include "form.h"
#include "graphics/bmp_reader.h"
#include "graphics/canvas.h"
#include "paint_crisp.h"
#include "qt_text.h"

namespace kovo::forms {

Image::Image(Form& form, const Settings& s)
    : QWidget(form.client()), form_(form), stretch_(s.stretch), autoSize_(s.autoSize) {
  setGeometry(s.box.left, s.box.top, s.box.width, s.box.height);
  setVisible(s.visible);
  if (s.picture) setGraphic(decodeBmp(s.picture()));
}

void Image::LoadFromFile(const std::string& path) {
  picture_.LoadFromFile(path);
  pictureChanged();
}

void Image::setGraphic(std::shared_ptr<const Graphic> graphic) {
  picture_.assign(std::move(graphic));
  pictureChanged();
}

void Image::pictureChanged() {
  if (autoSize_ && !picture_.empty()) resize(picture_.width(), picture_.height());
  // Images above this one may draw icons over it.
  for (QObject* o : parentWidget()->children())
    if (auto* img = dynamic_cast<Image*>(o)) img->update();
}

void Image::drawOwn(Bitmap& target, int dx, int dy) const {
  const Graphic* g = picture_.graphic();
  if (!g) return;
  Canvas canvas(target);
  if (stretch_)
    canvas.StretchDraw(Rect{dx, dy, dx + width(), dy + height()}, g);
  else
    canvas.Draw(dx, dy, g);
}

QImage Image::render() const {
  const Graphic* g = picture_.graphic();
  if (!g || width() <= 0 || height() <= 0) return {};
  if (g->kind() == Graphic::Kind::Bitmap) {
    Bitmap own(width(), height(), Color{0});
    drawOwn(own, 0, 0);
    return toQImage(own);
  }
  // An icon blends with, and its inverting pixels invert, what lies beneath: the window's
  // colour and the images below this one. A metafile plays over the same: where it draws
  // nothing, what lies beneath shows, as it does on the saved card.
  Bitmap beneath(width(), height(), opaque(renderColor(form_.color())));
  for (QObject* o : parentWidget()->children()) {
    if (o == this) break;
    auto* below = dynamic_cast<const Image*>(o);
    if (!below || !below->isVisibleTo(parentWidget()) || !below->geometry().intersects(geometry())) continue;
    Bitmap layer(below->width(), below->height(), Color{0});
    below->drawOwn(layer, 0, 0);
    const int ox = below->x() - x(), oy = below->y() - y();
    for (int yy = 0; yy < layer.height(); ++yy)
      for (int xx = 0; xx < layer.width(); ++xx) {
        const int tx = xx + ox, ty = yy + oy;
        if (tx < 0 || ty < 0 || tx >= beneath.width() || ty >= beneath.height()) continue;
        const Color c = layer.pixel(xx, yy);
        if (alphaOf(c) != 0) beneath.setPixel(tx, ty, opaque(c));
      }
  }
  drawOwn(beneath, 0, 0);
  if (g->kind() == Graphic::Kind::Metafile) return toQImage(beneath);
  // Outside the icon nothing is drawn.
  const Rect inside{0, 0, g->width(), g->height()};
  for (int yy = 0; yy < beneath.height(); ++yy)
    for (int xx = 0; xx < beneath.width(); ++xx)
      if (xx >= inside.right || yy >= inside.bottom) beneath.setPixel(xx, yy, Color{0});
  return toQImage(beneath);
}

void Image::paintEvent(QPaintEvent*) {
  // A paint must not fail: a picture that cannot be drawn leaves the control undrawn.
  try {
    paintCrisp(*this, render());
  } catch (const std::exception&) {
  }
}

}  // namespace kovo::forms
