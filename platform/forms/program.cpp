/*
 * Runs a program's start in order, from the check that windows can be shown through backend,
 * application and windows to the event loop, and turns a failure before the loop into an exit
 * code.
 */
#include "program.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "application.h"
#include "backend.h"
#include "form.h"
#include "graphics/error.h"

namespace kovo::forms {

int runProgram(int& argc, char** argv, const std::string& program, const std::string& title,
               const std::function<void(Application&)>& createForms) {
  if (const std::string why = windowsUnavailable(program); !why.empty()) {
    std::fputs(why.c_str(), stderr);
    return 2;
  }
  // Declared before `app` and so destroyed after it: whatever startBackend returned outlives the
  // application on each way out, including the early returns.
  std::unique_ptr<BackendRun> started;
  // Only a damaged build fails here (the program's own faces or the windows' own pictures): say
  // why on both channels.
  auto cannotStart = [&](const char* what) {
    const std::string message = std::string("Cannot start: ") + what;
    std::fprintf(stderr, "%s: %s\n", program.c_str(), errorBoxText(message).c_str());
    ShowError(message);
    return 1;
  };
  try {
    started = startBackend(argc, argv);
  } catch (const std::exception& e) {
    return cannotStart(e.what());
  }
  Application app;
  app.setTitle(title);
  if (backend().defersLaterForms())
    app.makeLaterFormsAfterFirstPaint([&](const std::exception& e) { cannotStart(e.what()); });
  try {
    createForms(app);
  } catch (const std::exception& e) {
    return cannotStart(e.what());
  }
  return app.run();
}

}  // namespace kovo::forms
