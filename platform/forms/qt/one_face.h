#pragma once
#include <QFont>
#include <vector>

namespace kovo::forms {

// Makes `font` the application's font and that of each named widget class, and keeps it so when
// a desktop theme (qt6ct, say) later sets fonts of its own: menus, boxes and dialogs stay in the
// windows' one face. Called once, when Qt starts.
void holdFace(const QFont& font, std::vector<const char*> classes);

}  // namespace kovo::forms
