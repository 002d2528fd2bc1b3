// What assistive technology (screen readers, through Active Accessibility and UI Automation's
// proxy of it) calls a window: the program's own names, set on each control's window as Dynamic
// Annotation (IAccPropServices), which overrides the name Windows would take from its text.
#pragma once
#include <windows.h>

#include <string>

namespace kovo::forms::win32 {

// Gives `window` the accessible name `utf8`; false where the system offers no annotation.
bool annotateName(HWND window, const std::string& utf8);
// The accessible description of `window`.
bool annotateDescription(HWND window, const std::string& utf8);

}  // namespace kovo::forms::win32
