#pragma once
#include <string>
#include <string_view>

namespace kovo::forms {

// Every component of a window: the window itself, its controls, menus, timer and dialogs. A
// component goes by the name its window's layout gives it; event handlers get the component the
// event came from as their Sender.
class Object {
 public:
  Object() = default;
  explicit Object(std::string_view name) : name_(name) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }

 protected:
  void setObjectName(std::string_view name) { name_ = std::string(name); }

 private:
  std::string name_;
};

}  // namespace kovo::forms
