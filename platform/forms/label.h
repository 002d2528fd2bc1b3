#pragma once
#include <QWidget>
#include <string>

#include "settings.h"

namespace kovo::forms {

class Form;

// A caption drawn with our bitmap font, so a label shows the very pixels the saved card gets.
// It sizes itself to its text, keeping its left edge or, right-justified, its right edge.
class Label : public QWidget {
 public:
  static constexpr SettingSet kSettings{Setting::Box,     Setting::Text,  Setting::Font,       Setting::Color,
                                        Setting::Visible, Setting::Align, Setting::Transparent};
  Label(Form& form, const Settings& s);
  static Label* create(Form& form, const Settings& s) { return new Label(form, s); }

  const std::string& caption() const { return caption_; }
  void setCaption(const std::string& utf8);
  bool transparent() const { return transparent_; }
  Color fontColor() const { return color_; }
  // The label's pixels at 96 dpi, as painted (transparent pixels have alpha 0): the part that its
  // window can show, which is all of it unless the text runs past the window's edges.
  QImage render() const;
  // The pixels of `part` (label coordinates, clipped to the label).
  QImage render(const QRect& part) const;
  // The label's rectangle, in its own coordinates, that lies within its parent.
  QRect visiblePart() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void fitToText();

  Form& form_;
  std::string caption_;
  std::string cp1252_;
  FontDef font_;
  Color color_;
  Align align_;
  bool transparent_;
  int anchorX_;  // the edge that stays put
};

}  // namespace kovo::forms
