// What the Win32 backend offers the program's build and its tests beyond backend.h.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/backend.h"
#include "form_window.h"

namespace kovo::forms::win32 {

// The picture dialogs' runner: a test's answer instead of the system's dialogs; nothing puts
// the system's back.
void setFileDialogRunner(std::function<std::optional<std::string>(const FileDialogRequest&)> runner);

// A form's own window.
HWND windowHandle(Form& form);
// A control's windows (a radio group's frame, then its buttons); none for what its window paints.
std::vector<HWND> controlWindows(Control& control);
FormWindow& formWindow(Form& form);

}  // namespace kovo::forms::win32
