#pragma once
#include <functional>
#include <string>

namespace kovo::forms {

class Application;

// The program's start, written once for every backend: checks that windows can be shown (else
// prints why and returns 2), starts the backend, makes the application titled `title` and its
// windows with `createForms`, then runs the loop and returns its code. A failure before the loop
// (only a damaged build gets there: a part the program carries cannot be read) is said on both
// channels, "<program>: Cannot start: ..." on stderr and the error box, and returns 1.
int runProgram(int& argc, char** argv, const std::string& program, const std::string& title,
               const std::function<void(Application&)>& createForms);

}  // namespace kovo::forms
