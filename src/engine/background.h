// Background work on plain threads, shared by the backends: one thread per work, and a queue of
// posted callbacks that the event thread empties with deliver().
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "base/background.h"

namespace riff::engine {

// Runs each work on a thread of its own and queues what it posts until deliver() runs it on the
// calling thread (the event thread). A work that throws posts the exception back: deliver()
// rethrows it on the event thread.
class ThreadBackground : public Background {
 public:
  // `wake`, when given, is called each time a callback is posted to an empty queue, on the
  // posting thread (a worker), so that an event loop sleeping in its wait can wake up and
  // deliver. It must be safe to call from any thread and must not post; it is never called once
  // the destructor has begun.
  explicit ThreadBackground(std::function<void()> wake = {});
  // Drops what is posted from now on, joins every worker (a work that never returns holds the
  // destructor forever: a work must end, or be told to end, before its owner goes), then drops
  // the callbacks not yet delivered without running them. A copy of `post` kept past this
  // stays safe to call; what it posts is dropped.
  ~ThreadBackground() override;
  ThreadBackground(const ThreadBackground&) = delete;
  ThreadBackground& operator=(const ThreadBackground&) = delete;

  void start(Work work) override;

  // Runs, on the calling thread and oldest first, the callbacks queued when the call began;
  // those posted meanwhile wait for the next call, so a stream of posts cannot hold a frame
  // back. Returns whether any ran. An exception from a callback leaves the call: that callback
  // is gone, the ones after it stay queued.
  bool deliver();
  // Waits until a callback is queued, at most `timeout`, then delivers. Returns whether any ran.
  bool waitAndDeliver(std::chrono::milliseconds timeout);
  // Waits until no work is running, at most `timeout`; returns whether none is. Everything the
  // works posted is queued by then, for deliver().
  bool waitUntilIdle(std::chrono::milliseconds timeout);
  // How many works have not returned yet.
  std::size_t running() const;

 private:
  struct State;
  struct Worker {
    std::thread thread;
    bool done = false;  // set by the worker, under the state's lock, as it ends
  };
  // Joins the workers that have ended.
  void reap();

  std::shared_ptr<State> state_;  // shared with every copy of the workers' `post`
  std::list<Worker> workers_;     // under the state's lock; nodes stay put while their thread runs
};

}  // namespace riff::engine
