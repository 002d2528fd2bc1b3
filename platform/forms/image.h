#pragma once
#include <memory>
#include <string>

#include "controls.h"
#include "graphics/bitmap.h"
#include "graphics/picture.h"
#include "settings.h"

namespace kovo::forms {

struct PaintedPeer;

// Shows a picture at its own size from the top-left, or stretched to the control. Pictures are
// drawn by our own canvas, so the window shows what the card gets. Icons are drawn at their own
// size over what lies beneath (the window and the images below this one).
class Image : public Control {
 public:
  static constexpr SettingSet kSettings{Setting::Box,     Setting::Visible,  Setting::Stretch,       Setting::AutoSize,
                                        Setting::Picture, Setting::HeadedBy, Setting::AccessibleName};
  Image(Form& form, const Settings& s);
  ~Image() override;
  static Image* create(Form& form, const Settings& s) { return new Image(form, s); }

  const Picture& picture() const { return picture_; }
  // The previous picture stays when loading fails.
  void LoadFromFile(const std::string& path);
  void setGraphic(std::shared_ptr<const Graphic> graphic);
  bool stretch() const { return stretch_; }

  // The control's pixels at 96 dpi, alpha 0 where nothing is drawn.
  Bitmap render() const;
  PaintedPeer& peer() const { return *peer_; }
  ControlPeer& controlPeer() const override;

 private:
  void pictureChanged();
  void drawOwn(Bitmap& target, int dx, int dy) const;

  Picture picture_;
  bool stretch_;
  bool autoSize_;
  std::unique_ptr<PaintedPeer> peer_;
};

}  // namespace kovo::forms
