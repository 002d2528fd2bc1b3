#pragma once
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "settings.h"

class QMenuBar;
class QScrollArea;
class QVBoxLayout;

namespace kovo::forms {

// A window: its client area holds the controls at their layout positions, the main menu sits
// above it. Controls, menu, timer and dialogs are owned by the window through Qt's parents.
class Form : public QWidget {
 public:
  Form();
  ~Form() override;

  std::string caption() const;
  void setCaption(const std::string& utf8);

  // Position and size of the window inside its frame (the menu bar and the client area), at
  // 96 dpi.
  void setBounds(int left, int top, int clientWidth, int clientHeight);
  // True while the client area is larger than the screen leaves room for, and scrolls.
  bool scrolled() const { return scroll_ != nullptr && client_->parentWidget() != this; }
  QScrollArea* scrollArea() const { return scroll_; }
  void setBorderStyle(BorderStyle style);
  Color color() const { return color_; }
  void setColor(Color c);
  const FontDef& font() const { return font_; }
  void setFont(const FontDef& f);

  QWidget* client() const { return client_; }
  void setMenuBar(QMenuBar* menu);

  // Visible without waiting, in front and with the focus.
  void Show();
  // Hides a secondary window; ends the program for the main one.
  void Close();

  void setActivateHandler(std::function<void()> handler) { onActivate_ = std::move(handler); }
  // Runs the activation handler through the dispatcher (called by the activation rule).
  void activated();

  // The window's components by their designer names.
  void registerComponent(std::string_view name, QObject* component);
  QObject* component(std::string_view name) const;
  const std::map<std::string, QObject*, std::less<>>& components() const { return components_; }

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  // Puts the window at the layout's position, moved inside the screen's available area with its
  // frame; a window larger than that area scrolls its client.
  void placeOnScreen();
  void setScrolled(bool scrolled, QSize size);
  QMargins frameMarginsNow() const;

  // Before layout_ and client_: making them sends the window events that read these.
  QScrollArea* scroll_ = nullptr;
  QPoint layoutPos_;
  bool placed_ = false;
  bool refinePlacement_ = false;  // placed before the window manager's frame was known
  QMargins placedWith_;
  QVBoxLayout* layout_;
  QWidget* client_;
  Color color_ = kovo::clWhite;
  FontDef font_{};
  std::function<void()> onActivate_;
  std::map<std::string, QObject*, std::less<>> components_;
};

}  // namespace kovo::forms
