#pragma once
#include <memory>
#include <string>

#include "controls.h"
#include "graphics/bitmap.h"
#include "settings.h"

namespace kovo::forms {

struct PaintedPeer;

// A caption drawn with our bitmap font, so a label shows the very pixels the saved card gets.
// It sizes itself to its text, keeping its left edge or, right-justified, its right edge.
class Label : public Control {
 public:
  static constexpr SettingSet kSettings{Setting::Box,     Setting::Text,  Setting::Font,       Setting::Color,
                                        Setting::Visible, Setting::Align, Setting::Transparent};
  Label(Form& form, const Settings& s);
  ~Label() override;
  static Label* create(Form& form, const Settings& s) { return new Label(form, s); }

  const std::string& caption() const { return caption_; }
  void setCaption(const std::string& utf8);
  // The caption in the bitmap font's encoding, Windows-1252.
  const std::string& cp1252() const { return cp1252_; }
  bool transparent() const { return transparent_; }
  Color fontColor() const { return color_; }
  // The colour under the text where the label is not transparent.
  Color backColor() const;
  // The label's pixels at 96 dpi, as painted (transparent pixels have alpha 0): the part that its
  // window can show, which is all of it unless the text runs past the window's edges.
  Bitmap render() const;
  // The pixels of `part` (label coordinates, clipped to the label).
  Bitmap render(const Box& part) const;
  // The label's rectangle, in its own coordinates, that lies within the client area.
  Box visiblePart() const;
  PaintedPeer& peer() const { return *peer_; }
  ControlPeer& controlPeer() const override;

 private:
  void fitToText();

  std::string caption_;
  std::string cp1252_;
  Color color_;
  Align align_;
  bool transparent_;
  int anchorX_;  // the edge that stays put
  std::unique_ptr<PaintedPeer> peer_;
};

// The intersection of two boxes (empty: width or height 0).
Box intersected(const Box& a, const Box& b);

}  // namespace kovo::forms
