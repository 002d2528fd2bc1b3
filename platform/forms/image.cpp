#include "image.h"

#include "backend.h"
#include "form.h"
#include "graphics/bmp_reader.h"
#include "graphics/canvas.h"
#include "label.h"

namespace kovo::forms {

Image::Image(Form& form, const Settings& s)
    : Control(form, s), stretch_(s.stretch), autoSize_(s.autoSize), peer_(backend().makeImage(*this)) {
  peer_->setBounds(s.box);
  peer_->setVisible(s.visible);
  if (s.picture) setGraphic(decodeBmp(s.picture()));
}

Image::~Image() = default;

ControlPeer& Image::controlPeer() const { return *peer_; }

void Image::LoadFromFile(const std::string& path) {
  picture_.LoadFromFile(path);
  pictureChanged();
}

void Image::setGraphic(std::shared_ptr<const Graphic> graphic) {
  picture_.assign(std::move(graphic));
  pictureChanged();
}

void Image::pictureChanged() {
  if (autoSize_ && !picture_.empty()) setBox(Box{box().left, box().top, picture_.width(), picture_.height()});
  // Images above this one may draw icons over it.
  for (Control* c : form().controls())
    if (auto* img = dynamic_cast<Image*>(c)) img->peer().invalidate();
}

void Image::drawOwn(Bitmap& target, int dx, int dy) const {
  const Graphic* g = picture_.graphic();
  if (!g) return;
  Canvas canvas(target);
  if (stretch_)
    canvas.StretchDraw(Rect{dx, dy, dx + box().width, dy + box().height}, g);
  else
    canvas.Draw(dx, dy, g);
}

Bitmap Image::render() const {
  const Graphic* g = picture_.graphic();
  const int width = box().width, height = box().height;
  if (!g || width <= 0 || height <= 0) return {};
  if (g->kind() == Graphic::Kind::Bitmap) {
    Bitmap own(width, height, Color{0});
    drawOwn(own, 0, 0);
    return own;
  }
  // An icon blends with, and its inverting pixels invert, what lies beneath: the window's
  // colour and the images below this one. A metafile plays over the same: where it draws
  // nothing, what lies beneath shows, as it does on the saved card.
  Bitmap beneath(width, height, opaque(renderColor(form().color())));
  for (const Control* c : form().controls()) {
    if (c == this) break;
    auto* below = dynamic_cast<const Image*>(c);
    if (!below || !below->visible()) continue;
    const Box overlap = intersected(below->box(), box());
    if (overlap.width <= 0 || overlap.height <= 0) continue;
    Bitmap layer(below->box().width, below->box().height, Color{0});
    below->drawOwn(layer, 0, 0);
    const int ox = below->box().left - box().left, oy = below->box().top - box().top;
    for (int yy = 0; yy < layer.height(); ++yy)
      for (int xx = 0; xx < layer.width(); ++xx) {
        const int tx = xx + ox, ty = yy + oy;
        if (tx < 0 || ty < 0 || tx >= beneath.width() || ty >= beneath.height()) continue;
        const Color c2 = layer.pixel(xx, yy);
        if (alphaOf(c2) != 0) beneath.setPixel(tx, ty, opaque(c2));
      }
  }
  drawOwn(beneath, 0, 0);
  if (g->kind() == Graphic::Kind::Metafile) return beneath;
  // Outside the icon nothing is drawn.
  const Rect inside{0, 0, g->width(), g->height()};
  for (int yy = 0; yy < beneath.height(); ++yy)
    for (int xx = 0; xx < beneath.width(); ++xx)
      if (xx >= inside.right || yy >= inside.bottom) beneath.setPixel(xx, yy, Color{0});
  return beneath;
}

}  // namespace kovo::forms
