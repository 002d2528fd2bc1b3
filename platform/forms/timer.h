#pragma once
#include <functional>
#include <memory>

#include "object.h"
#include "settings.h"

namespace kovo::forms {

class Form;
struct TimerPeer;

// A message timer: its handler runs on the user-interface thread once per interval.
class Timer : public Object {
 public:
  static constexpr SettingSet kSettings{Setting::Interval, Setting::Enabled};
  Timer(Form& form, const Settings& s);
  ~Timer() override;
  static Timer* create(Form& form, const Settings& s) { return new Timer(form, s); }

  Form& form() const { return form_; }
  int interval() const { return interval_; }
  void setInterval(int ms);
  bool isActive() const;
  void start();
  void stop();
  void onEvent(std::function<void()> handler) { onTimer_ = std::move(handler); }
  TimerPeer& peer() const { return *peer_; }

  // peer -> neutral: an interval passed.
  void peerTicked();

 private:
  Form& form_;
  int interval_;
  std::function<void()> onTimer_;
  std::unique_ptr<TimerPeer> peer_;
};

}  // namespace kovo::forms
