#pragma once
#include <functional>
#include <memory>
#include <string>

#include "forms/backend.h"

class QApplication;
class QDialog;

namespace kovo::forms {

// True when Qt has somewhere to show windows: an X or Wayland display, or a platform chosen
// explicitly with QT_QPA_PLATFORM (offscreen for tests).
bool displayAvailable();
// The text printed when there is none.
std::string noDisplayMessage(const std::string& program);

// Qt's widgets draw broken windows at scale factors below 1: such a factor in QT_SCALE_FACTOR or
// QT_SCREEN_SCALE_FACTORS is set to 1 in the environment before Qt reads it. Returns the notice
// to print, empty when nothing was changed.
std::string scaleBelowOneTakenAsOne();

// Creates Qt's application object, scaled in proportion with the screen, registers the outline
// faces and makes the windows' font every control's font. Throws when the faces cannot be
// registered; Qt's application object is kept then, so the error box can still be shown.
std::unique_ptr<QApplication> startQt(int& argc, char** argv);

// Called with every modal dialog of the program (message box, error box, file dialog) once it
// is on screen. Tests answer dialogs through it; the program leaves it unset.
using ModalHook = std::function<void(QDialog& dialog)>;
ModalHook setModalHook(ModalHook hook);

// Runs a modal dialog: centres message boxes on the screen, hands the dialog to the hook, and
// tells the application what it covers.
int execModal(QDialog& dialog, bool centreOnScreen);

// The backend's boxes.
void showBox(BoxKind kind, const std::string& title, const std::string& text);

}  // namespace kovo::forms
