// What assistive technology (screen readers, through Active Accessibility and UI Automation's
// proxy of it) calls a window: the program's own names, set on each control's window as Dynamic
// Annotation (IAccPropServices), which overrides the name Windows would take from its text.
//
// Nothing of it is made before a client asks: the names are kept, and the first WM_GETOBJECT
// that one of the program's windows gets (a client asking for its accessible object) sets COM
// up on the user-interface thread and annotates them all, so the program's start loads neither
// COM nor the accessibility library.
#pragma once
#include <windows.h>

#include <string>

namespace kovo::forms::win32 {

void setAccessibleName(HWND window, const std::string& utf8);
void setAccessibleDescription(HWND window, const std::string& utf8);

// A client asked for an accessible object (WM_GETOBJECT): the names are given now if they were
// not yet. Form windows call it; the controls' windows are watched for it.
void accessibilityWanted();
// Whether the names have been given to the system (a client asked, and annotation is offered).
bool accessibilityAnnotated();

}  // namespace kovo::forms::win32
