/*
 * Each waiting timer sits in two maps that change together: a queue sorted by due time and then
 * id, and an index from id to due time, from which cancelling rebuilds the queue key.
 */
#include "engine/timers.h"

#include <cmath>

namespace riff::engine {

TimerId Timers::after(double ms, std::function<void()> action) {
  if (std::isnan(ms) || ms < 0) ms = 0;
  const TimerId id = ++last_;
  const double due = clock_.nowMs() + ms;
  queue_.emplace(std::pair{due, id}, std::move(action));
  due_.emplace(id, due);
  return id;
}

void Timers::cancel(TimerId id) {
  const auto it = due_.find(id);
  if (it == due_.end()) return;
  queue_.erase({it->second, id});
  due_.erase(it);
}

bool Timers::runDue() {
  // Looks at the front afresh after every action: an action may add or cancel timers.
  bool fired = false;
  while (!queue_.empty()) {
    auto front = queue_.begin();
    if (front->first.first > clock_.nowMs()) break;
    // Both entries go before the action runs, so an action that cancels its own id finds nothing
    // left.
    std::function<void()> action = std::move(front->second);
    due_.erase(front->first.second);
    queue_.erase(front);
    fired = true;
    if (action) action();
  }
  return fired;
}

std::optional<double> Timers::nextDue() const {
  if (queue_.empty()) return std::nullopt;
  return queue_.begin()->first.first;
}

}  // namespace riff::engine
