// One-shot timers on the app's clock. The backend calls runDue() on the event thread whenever it
// wakes, and sleeps until nextDue() otherwise; tests move a virtual clock instead (see headless.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "engine/platform.h"

namespace riff::engine {

// Names one timer; 0 is never handed out, so it can stand for "no timer".
using TimerId = std::uint64_t;

// Timers that fire once, in the order of their due times.
class Timers {
 public:
  // The clock must outlive the timers.
  explicit Timers(const Clock& clock) : clock_(clock) {}
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;

  // Runs `action` once, `ms` milliseconds from now. A negative or NaN delay counts as 0; an
  // infinite one never comes due.
  TimerId after(double ms, std::function<void()> action);
  // Forgets a timer before it fires; a timer that has fired, was cancelled or is unknown is
  // left alone.
  void cancel(TimerId id);
  // Fires every timer due by now (due time <= clock time), earliest first and, among timers due
  // at the same time, in the order they were made. Timers made by a firing action fire in the
  // same call when they are already due, so an action that keeps making 0 ms timers never lets
  // it return. An exception from an action leaves the call; that timer is gone, the rest wait.
  // Returns whether any timer fired (the frame loop draws again only then).
  bool runDue();
  // Whether a timer is still waiting to fire.
  bool pending(TimerId id) const { return due_.contains(id); }
  // How many timers are waiting.
  std::size_t count() const { return due_.size(); }
  // The earliest due time among the waiting timers; none when no timer waits.
  std::optional<double> nextDue() const;

 private:
  const Clock& clock_;
  TimerId last_ = 0;
  std::map<std::pair<double, TimerId>, std::function<void()>> queue_;  // by due time, then age
  std::unordered_map<TimerId, double> due_;
};

}  // namespace riff::engine
