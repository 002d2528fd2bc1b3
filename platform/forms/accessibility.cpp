#include "accessibility.h"

#include "form.h"

namespace kovo::forms {

void setAccessibleDescriber(Form& window, std::function<std::string()> describe) {
  window.setDescriber(std::move(describe));
}

}  // namespace kovo::forms
