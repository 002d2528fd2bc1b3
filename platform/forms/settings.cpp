/*
 * Answers two questions about a single setting of a control: what it is called in text, and
 * whether a Settings value departs from the defaults. Both functions switch over the Setting
 * enumerators without a default case, so a compiler that checks enum switches can point out an
 * enumerator left unhandled. They keep no state between calls.
 */
#include "settings.h"

namespace kovo::forms {

// The views point at string literals, so they stay valid for the whole run.
std::string_view settingName(Setting s) {
  switch (s) {
    case Setting::Box: return ".box";
    case Setting::Text: return ".text";
    case Setting::Items: return ".items";
    case Setting::Font: return ".font";
    case Setting::Color: return ".color";
    case Setting::Visible: return ".visible";
    case Setting::Enabled: return ".enabled";
    case Setting::Tab: return ".tab";
    case Setting::MaxLength: return ".maxLength";
    case Setting::Align: return ".align";
    case Setting::Transparent: return ".transparent";
    case Setting::Stretch: return ".stretch";
    case Setting::AutoSize: return ".autoSize";
    case Setting::ItemIndex: return ".itemIndex";
    case Setting::ItemHeight: return ".itemHeight";
    case Setting::Interval: return ".interval";
    case Setting::Parent: return ".parent";
    case Setting::HeadedBy: return ".headedBy";
    case Setting::AccessibleName: return ".accessibleName";
    case Setting::Picture: return ".picture";
  }
  // Reached only by a value that matches none of the cases above.
  return "an unknown setting";
}

bool isSet(const Settings& s, Setting setting) {
  // A default-made Settings is the yardstick, so a changed default there is followed here. A
  // setting given explicitly with its default value can't be told from one never given.
  const Settings d{};
  switch (setting) {
    case Setting::Box:
      // One differing side is enough: a box with only its width changed counts as set.
      return s.box.left != d.box.left || s.box.top != d.box.top || s.box.width != d.box.width ||
             s.box.height != d.box.height;
    case Setting::Text: return s.text != d.text;
    case Setting::Items: return !s.items.empty();
    // An optional counts as set once it holds a value, whatever that value is.
    case Setting::Font: return s.font.has_value();
    case Setting::Color: return s.color.has_value();
    case Setting::Visible: return s.visible != d.visible;
    case Setting::Enabled: return s.enabled != d.enabled;
    case Setting::Tab: return s.tab != d.tab;
    case Setting::MaxLength: return s.maxLength != d.maxLength;
    case Setting::Align: return s.align != d.align;
    case Setting::Transparent: return s.transparent != d.transparent;
    case Setting::Stretch: return s.stretch != d.stretch;
    case Setting::AutoSize: return s.autoSize != d.autoSize;
    case Setting::ItemIndex: return s.itemIndex != d.itemIndex;
    case Setting::ItemHeight: return s.itemHeight != d.itemHeight;
    case Setting::Interval: return s.interval != d.interval;
    case Setting::Parent: return s.parent != d.parent;
    case Setting::HeadedBy: return s.headedBy != d.headedBy;
    case Setting::AccessibleName: return s.accessibleName != d.accessibleName;
    case Setting::Picture: return s.picture != d.picture;
  }
  return false;
}

}  // namespace kovo::forms
