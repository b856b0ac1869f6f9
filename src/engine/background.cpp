#include "engine/background.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace riff::engine {

// What the owner and the workers' `post` share; outlives the owner while a copy of `post` does.
struct ThreadBackground::State {
  std::mutex mutex;
  std::condition_variable changed;  // a callback queued, or a work ended
  std::deque<Callback> queue;
  std::size_t running = 0;
  bool closed = false;  // the owner is going: posts are dropped, `wake` is not called
  std::function<void()> wake;

  void post(Callback callback) {
    if (!callback) return;
    std::unique_lock lock(mutex);
    if (closed) {
      lock.unlock();  // the callback is destroyed outside the lock
      return;
    }
    queue.push_back(std::move(callback));
    // Under the lock, so that the destructor, once it has closed the state, knows `wake` is not
    // running and will not run.
    if (queue.size() == 1 && wake) wake();
    changed.notify_all();
  }
};

ThreadBackground::ThreadBackground(std::function<void()> wake) : state_(std::make_shared<State>()) {
  state_->wake = std::move(wake);
}

ThreadBackground::~ThreadBackground() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->closed = true;
  }
  for (Worker& worker : workers_) worker.thread.join();
  std::deque<Callback> dropped;
  const std::lock_guard lock(state_->mutex);
  dropped.swap(state_->queue);
  // `dropped` goes after the lock is released (declared before it), on this thread.
}

void ThreadBackground::reap() {
  std::list<Worker> ended;
  {
    const std::lock_guard lock(state_->mutex);
    for (auto it = workers_.begin(); it != workers_.end();) {
      const auto next = std::next(it);
      if (it->done) ended.splice(ended.end(), workers_, it);
      it = next;
    }
  }
  for (Worker& worker : ended) worker.thread.join();
}

void ThreadBackground::start(Work work) {
  if (!work) throw std::invalid_argument("background work: the work is empty");
  reap();
  const std::lock_guard lock(state_->mutex);
  Worker& worker = workers_.emplace_back();
  try {
    // The lock is held until the thread is stored, so the worker's ending waits for that.
    worker.thread = std::thread([state = state_, &worker, work = std::move(work)]() mutable {
      const Post post = [state](Callback callback) { state->post(std::move(callback)); };
      try {
        work(post);
      } catch (...) {
        post([error = std::current_exception()] { std::rethrow_exception(error); });
      }
      work = nullptr;  // what the work holds goes before it counts as ended
      const std::lock_guard ending(state->mutex);
      worker.done = true;
      --state->running;
      state->changed.notify_all();
    });
  } catch (...) {
    workers_.pop_back();
    throw;
  }
  ++state_->running;
}

bool ThreadBackground::deliver() {
  std::deque<Callback> due;
  {
    const std::lock_guard lock(state_->mutex);
    due.swap(state_->queue);
  }
  if (due.empty()) return false;
  while (!due.empty()) {
    Callback callback = std::move(due.front());
    due.pop_front();
    try {
      callback();
    } catch (...) {
      // The rest go back in front of anything posted meanwhile, and the loop is woken for them.
      const std::lock_guard lock(state_->mutex);
      const bool wasEmpty = state_->queue.empty();
      state_->queue.insert(state_->queue.begin(), std::make_move_iterator(due.begin()),
                           std::make_move_iterator(due.end()));
      if (wasEmpty && !state_->queue.empty() && state_->wake) state_->wake();
      throw;
    }
  }
  return true;
}

bool ThreadBackground::waitAndDeliver(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, timeout, [this] { return !state_->queue.empty(); });
  }
  return deliver();
}

bool ThreadBackground::waitUntilIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, timeout, [this] { return state_->running == 0; });
}

std::size_t ThreadBackground::running() const {
  const std::lock_guard lock(state_->mutex);
  return state_->running;
}

}  // namespace riff::engine
