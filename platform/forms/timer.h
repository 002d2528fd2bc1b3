#pragma once
#include <QTimer>
#include <functional>

#include "settings.h"

namespace kovo::forms {

class Form;

// A message timer: its handler runs on the user-interface thread once per interval.
class Timer : public QTimer {
 public:
  static constexpr SettingSet kSettings{Setting::Interval, Setting::Enabled};
  Timer(QObject* owner, const Settings& s) : QTimer(owner) {
    setInterval(s.interval);
    setTimerType(Qt::PreciseTimer);
    if (s.enabled) start();
  }
  static Timer* create(Form& form, const Settings& s);
  void onEvent(std::function<void()> handler) {
    QObject::connect(this, &QTimer::timeout, this, [h = std::move(handler)] { h(); });
  }
};

}  // namespace kovo::forms
