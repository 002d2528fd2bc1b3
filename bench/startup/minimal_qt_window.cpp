// The yardsticks for start-up, timed at their first paint as the program is: one empty Qt
// Widgets window, or (with --text) the same window holding one text field. The empty window
// never looks up a font before it shows; the text field pays for loading the system's font
// configuration and one font, as every window with text does.
#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <cstring>

#include "forms/startup_probe.h"

int main(int argc, char** argv) {
  const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
  QApplication app(argc, argv);
  QWidget window;
  window.resize(346, 333);
  if (withText) (new QLineEdit(QStringLiteral("Kg:"), &window))->setGeometry(8, 24, 137, 21);
  // The program's own probe, so both print the first paint the same way (with KOVO_STARTUP_PROBE
  // set, as startup_bench.py runs them both).
  kovo::forms::armStartupProbe(window);
  window.show();
  return QApplication::exec();
}
