#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "object.h"
#include "settings.h"

namespace kovo::forms {

struct FormPeer;
class Control;
class MainMenu;

// A window: its client area holds the controls at their layout positions, the main menu sits
// above it. The window owns its components (controls, menu, timer, dialogs); they go before it,
// the later ones first.
class Form : public Object {
 public:
  Form();
  ~Form() override;

  // The caption the window's title shows (and the title animation compares).
  const std::string& caption() const { return caption_; }
  void setCaption(const std::string& utf8);

  // Position of the frame's corner and size of the client area, at 96 dpi.
  void setBounds(int left, int top, int clientWidth, int clientHeight);
  const Box& bounds() const { return bounds_; }
  int clientWidth() const { return bounds_.width; }
  int clientHeight() const { return bounds_.height; }
  void setBorderStyle(BorderStyle style);
  BorderStyle borderStyle() const { return border_; }
  Color color() const { return color_; }
  void setColor(Color c);
  const FontDef& font() const { return font_; }
  void setFont(const FontDef& f);
  void setName(std::string_view name);

  // Visible without waiting, in front and with the focus.
  void Show();
  // Closes the window: hides a secondary one; closing the main one ends the program.
  void Close();
  bool visible() const;

  void setActivateHandler(std::function<void()> handler) { onActivate_ = std::move(handler); }
  // Runs the activation handler through the dispatcher (called by the activation rule).
  void activated();

  // What assistive technology reads as the window's description, made when asked for.
  void setDescriber(std::function<std::string()> describe) { describe_ = std::move(describe); }
  bool hasDescriber() const { return static_cast<bool>(describe_); }
  std::string description() const { return describe_ ? describe_() : std::string(); }

  // The window's components by their designer names; the window owns them.
  Object* registerComponent(std::string_view name, std::unique_ptr<Object> component);
  Object* component(std::string_view name) const;
  const std::map<std::string, Object*, std::less<>>& components() const { return components_; }
  // The controls in the order they were made (the later ones lie above the earlier ones).
  const std::vector<Control*>& controls() const { return controls_; }
  MainMenu* mainMenu() const { return mainMenu_; }

  // For backends and their tests.
  FormPeer& peer() const { return *peer_; }

  // Made and destroyed by the controls themselves.
  void addControl(Control& c) { controls_.push_back(&c); }
  void removeControl(Control& c);
  void setMainMenu(MainMenu& menu) { mainMenu_ = &menu; }

  // peer -> neutral.
  void peerActivated();
  void peerClosing();
  void peerHidden();

 private:
  std::unique_ptr<FormPeer> peer_;
  std::string caption_;
  Box bounds_{};
  BorderStyle border_ = BorderStyle::Single;
  Color color_ = kovo::clWhite;
  FontDef font_{};
  std::function<void()> onActivate_;
  std::function<std::string()> describe_;
  std::vector<std::unique_ptr<Object>> owned_;
  std::vector<Control*> controls_;
  MainMenu* mainMenu_ = nullptr;
  std::map<std::string, Object*, std::less<>> components_;
};

}  // namespace kovo::forms
