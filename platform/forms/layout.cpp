#include "layout.h"

#include <QIcon>
#include <QPixmap>
#include <stdexcept>

#include "graphics/ico_reader.h"
#include "qt_text.h"

namespace kovo::forms::detail {

void setIcon(Form& form, PictureSource icon) {
  if (!icon) return;
  // The icon is the program's own: a fault in it is a fault of the build, so it stops start-up
  // with the reason instead of leaving a window without its icon.
  QImage image;
  try {
    image = toQImage(decodeIco(icon())->image());
  } catch (const std::exception& e) {
    throw std::runtime_error(form.objectName().toStdString() + ": the window icon cannot be read: " + e.what());
  }
  form.setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

void applyTabOrder(std::vector<std::pair<int, QWidget*>> stops) {
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<QWidget*> chain;
  for (const auto& [tab, w] : stops) {
    // A radio group is one stop: its buttons follow each other.
    if (auto* group = dynamic_cast<RadioGroup*>(w)) {
      for (int i = 0; i < group->count(); ++i) chain.push_back(group->button(i));
    } else {
      chain.push_back(w);
    }
  }
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void refuseUnreadSettings(std::string_view window, const Settings& s, SettingSet reads) {
  for (unsigned i = 0; i < kSettingCount; ++i) {
    const auto setting = static_cast<Setting>(i);
    if (!reads.has(setting) && isSet(s, setting))
      throw std::logic_error(std::string(window) + ": " + std::string(s.name) + " sets " +
                             std::string(settingName(setting)) + ", which its kind of control does not read");
  }
}

std::string accessibleNameFor(const Form& form, const Settings& s) {
  std::string name;
  if (!s.headedBy.empty()) {
    if (auto* heading = dynamic_cast<Label*>(form.component(s.headedBy))) name = heading->caption();
  }
  if (!s.accessibleName.empty()) {
    if (!name.empty()) name += ' ';
    name += s.accessibleName;
  }
  if (name.empty()) name = std::string(s.text);
  return name;
}

}  // namespace kovo::forms::detail
