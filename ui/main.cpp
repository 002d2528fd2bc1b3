#include <QApplication>
#include <cstdio>
#include <exception>

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "forms/application.h"
#include "forms/startup_probe.h"
#include "graphics/error.h"
#include "metafile/player_setup.h"

int main(int argc, char** argv) {
  if (!kovo::forms::displayAvailable()) {
    std::fputs(kovo::forms::noDisplayMessage("kovo-card-generator").c_str(), stderr);
    return 2;
  }
  auto qt = kovo::forms::startQt(argc, argv);
  kovo::metafile::setUpMetafilePlayer();

  kovo::forms::Application app;
  app.setTitle("Kovo Card Generator v2.0");
  try {
    app.createForm(Form1);
    app.createForm(Form2);
    app.createForm(Form3);
  } catch (const std::exception& e) {
    // Only a damaged build gets here (the windows' own pictures); say why on both channels.
    const std::string text = kovo::errorBoxText(std::string("Cannot start: ") + e.what());
    std::fprintf(stderr, "kovo-card-generator: %s\n", text.c_str());
    kovo::forms::ShowError(std::string("Cannot start: ") + e.what());
    return 1;
  }
  kovo::forms::armStartupProbe(*app.mainForm());
  return app.run();
}
