#include "timer.h"

#include "backend.h"

namespace kovo::forms {

Timer::Timer(Form& form, const Settings& s) : Object(s.name), form_(form), interval_(s.interval), peer_(backend().makeTimer(*this)) {
  if (s.enabled) peer_->start(interval_);
}

Timer::~Timer() = default;

void Timer::setInterval(int ms) {
  interval_ = ms;
  if (peer_->running()) peer_->start(ms);
}

bool Timer::isActive() const { return peer_->running(); }

void Timer::start() { peer_->start(interval_); }

void Timer::stop() { peer_->stop(); }

void Timer::peerTicked() {
  if (onTimer_) onTimer_();
}

}  // namespace kovo::forms
