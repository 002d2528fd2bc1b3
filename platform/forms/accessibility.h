#pragma once
#include <functional>
#include <string>

namespace kovo::forms {

class Form;

// A window's description for assistive technology, made when it is asked for; a label's new
// caption tells assistive technology that it changed.
void setAccessibleDescriber(Form& window, std::function<std::string()> describe);

}  // namespace kovo::forms
