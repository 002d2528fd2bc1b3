#pragma once
#include <QImage>
#include <QWidget>
#include <string>

#include "graphics/picture.h"
#include "settings.h"

namespace kovo::forms {

class Form;

// Shows a picture at its own size from the top-left, or stretched to the control. Pictures are
// drawn by our own canvas, so the window shows what the card gets. Icons are drawn at their own
// size over what lies beneath (the window and the images below this one).
class Image : public QWidget {
 public:
  static constexpr SettingSet kSettings{Setting::Box,     Setting::Visible,  Setting::Stretch,       Setting::AutoSize,
                                        Setting::Picture, Setting::HeadedBy, Setting::AccessibleName};
  Image(Form& form, const Settings& s);
  static Image* create(Form& form, const Settings& s) { return new Image(form, s); }

  const Picture& picture() const { return picture_; }
  // The previous picture stays when loading fails.
  void LoadFromFile(const std::string& path);
  void setGraphic(std::shared_ptr<const Graphic> graphic);
  bool stretch() const { return stretch_; }

  // The control's pixels at 96 dpi, alpha 0 where nothing is drawn.
  QImage render() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void pictureChanged();
  void drawOwn(Bitmap& target, int dx, int dy) const;

  Form& form_;
  Picture picture_;
  bool stretch_;
  bool autoSize_;
};

}  // namespace kovo::forms
