// Quitting on the signals that ask a program to end: the desktop app closes on them as it does
// when its window is closed.
#pragma once

#include <csignal>
#include <iterator>
#include <thread>

namespace riff::engine::sdl {

// While it lives, SIGTERM, SIGHUP and SIGINT each push an SDL_QUIT event, which the window
// hands to its quit handler, so that the frame loop ends and everything is taken down in order.
// The handler only writes a byte to a pipe (all it may safely do); a thread of this object
// reads the pipe and pushes the event. Each handler is used once: a second signal of the same
// kind ends the process as it would without this (for an app stuck on its way out). The old
// handlers come back when it goes. Needs SDL's events to be started for its whole life. One
// may live at a time in a process: throws std::logic_error for a second, and
// std::system_error when the pipe, a handler or the thread cannot be made.
class QuitOnSignals {
 public:
  QuitOnSignals();
  ~QuitOnSignals();
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

  // The signals it answers.
  static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

 private:
  // Puts the handlers back, stops the thread and closes the pipe.
  void stop();

  int read_ = -1, write_ = -1;
  struct sigaction old_[std::size(kSignals)] = {};
  std::thread reader_;
};

}  // namespace riff::engine::sdl
