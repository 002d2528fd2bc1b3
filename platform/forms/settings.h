#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "colors.h"

namespace kovo::forms {

struct Box {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct FontDef {
  std::string_view name = "MS Sans Serif";
  int height = -11;  // negative: character height in pixels at 96 dpi
  bool bold = false;
};

enum class Align { Left, Right };
enum class BorderStyle { Single, ToolWindow };

using PictureSource = std::span<const std::byte> (*)();

// One control of a window layout. Each kind of control declares the settings it reads (its
// kSettings); loading a layout refuses a row that sets any other.
struct Settings {
  std::string_view name{};              // the field's name: the layout row's control gives it
  Box box{};
  std::string_view text{};              // caption, edit text or combo box prompt
  std::vector<std::string_view> items{};
  std::optional<FontDef> font{};        // unset: the window's font
  std::optional<Color> color{};         // font colour; text colour of an edit field
  bool visible = true;
  bool enabled = true;
  int tab = -1;                         // position in the tab order, -1 for none
  int maxLength = 0;                    // 0: no limit
  Align align = Align::Left;
  bool transparent = false;
  bool stretch = false;
  bool autoSize = false;
  int itemIndex = -1;
  int itemHeight = 0;
  int interval = 0;                     // timer, milliseconds
  std::string_view parent{};            // menu item: the menu it belongs to
  std::string_view headedBy{};          // the label whose caption names this control
  std::string_view accessibleName{};    // added to (or, without a heading, is) the accessible name
  PictureSource picture = nullptr;      // image: a BMP the program carries
};

// The settings of a row a control can read, one for each field of Settings but its name.
enum class Setting : unsigned {
  Box, Text, Items, Font, Color, Visible, Enabled, Tab, MaxLength, Align, Transparent, Stretch,
  AutoSize, ItemIndex, ItemHeight, Interval, Parent, HeadedBy, AccessibleName, Picture,
};
inline constexpr unsigned kSettingCount = static_cast<unsigned>(Setting::Picture) + 1;

class SettingSet {
 public:
  constexpr SettingSet() = default;
  constexpr SettingSet(std::initializer_list<Setting> settings) {
    for (Setting s : settings) bits_ |= bit(s);
  }
  constexpr bool has(Setting s) const { return (bits_ & bit(s)) != 0; }
  constexpr SettingSet operator|(SettingSet other) const { return SettingSet(bits_ | other.bits_); }

 private:
  constexpr explicit SettingSet(std::uint32_t bits) : bits_(bits) {}
  static constexpr std::uint32_t bit(Setting s) { return std::uint32_t{1} << static_cast<unsigned>(s); }
  std::uint32_t bits_ = 0;
};

// What every control reads: its box, font, visibility and enabled state, and the loader's tab
// order and accessible name.
inline constexpr SettingSet kControlSettings{Setting::Box,     Setting::Font,     Setting::Visible,
                                             Setting::Enabled, Setting::Tab,      Setting::HeadedBy,
                                             Setting::AccessibleName};

// The setting's name as a layout writes it (".interval").
std::string_view settingName(Setting s);
// Whether `s` gives `setting` a value other than its default.
bool isSet(const Settings& s, Setting setting);

}  // namespace kovo::forms
