// The yardsticks for start-up, plain Qt Widgets timed at their first paint as the program is:
//   minimal_qt_window           one empty window
//   minimal_qt_window --text    the same window holding one text field
//   minimal_qt_window --menu    the text field under a menu bar with two menus of three items
//                               (the main window's File and Help), laid out as the program's
//                               windows are: the bar over a client area in a vertical layout
// The empty window never looks up a font before it shows; the text field pays for loading the
// system's font configuration and one font, as every window with text does; the menu bar adds
// what a bar costs a plain Qt program (the style's standard icons for its extension button among
// it).
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>

#include "forms/qt/startup_probe.h"

int main(int argc, char** argv) {
  const bool withMenu = argc > 1 && std::strcmp(argv[1], "--menu") == 0;
  const bool withText = withMenu || (argc > 1 && std::strcmp(argv[1], "--text") == 0);
  QApplication app(argc, argv);
  QWidget window;
  QWidget* client = &window;
  if (withMenu) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QMenuBar(&window);
    for (const char* title : {"File", "Help"}) {
      QMenu* menu = bar->addMenu(QString::fromLatin1(title));
      menu->addAction(QStringLiteral("Open..."));
      menu->addSeparator();
      menu->addAction(QStringLiteral("Exit"));
    }
    layout->setMenuBar(bar);
    client = new QWidget(&window);
    layout->addWidget(client);
  }
  window.resize(346, 333);
  if (withText) (new QLineEdit(QStringLiteral("Kg:"), client))->setGeometry(8, 24, 137, 21);
  // The program's own probe, so both print the first paint the same way (with KOVO_STARTUP_PROBE
  // set, as startup_bench.py runs them both).
  kovo::forms::armStartupProbe(window);
  window.show();
  return QApplication::exec();
}
