#include "engine/sdl/signals.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace riff::engine::sdl {

namespace {

// The pipe's end the handler writes to; -1 while no QuitOnSignals lives. A handler has no
// other way to find it. Lock-free, so reading it in a handler is safe.
std::atomic<int> wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onQuitSignal(int) {
  const int saved = errno;
  const int fd = wakeFd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);  // a full pipe has a wake waiting
  }
  errno = saved;
}

void pushQuit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  // SDL's queue may be full for a moment; it drains every frame.
  for (int tries = 0; tries < 100 && SDL_PushEvent(&event) < 0; ++tries) SDL_Delay(10);
}

}  // namespace

QuitOnSignals::QuitOnSignals() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  read_ = fds[0];
  write_ = fds[1];
  // The handler never waits on a full pipe.
  ::fcntl(write_, F_SETFL, ::fcntl(write_, F_GETFL) | O_NONBLOCK);
  int expected = -1;
  if (!wakeFd.compare_exchange_strong(expected, write_)) {
    ::close(read_);
    ::close(write_);
    throw std::logic_error("signals already end another frame loop");
  }
  reader_ = std::thread([fd = read_] {
    for (;;) {
      char bytes[16];
      const ssize_t n = ::read(fd, bytes, sizeof bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (ssize_t i = 0; i < n; ++i) pushQuit();
    }
  });
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    if (::sigaction(kSignals[i], &action, &old_[i]) != 0) {
      const int error = errno;
      stop();
      throw std::system_error(error, std::generic_category(), "sigaction");
    }
  }
}

QuitOnSignals::~QuitOnSignals() { stop(); }

void QuitOnSignals::stop() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    // Only a handler still in place gives way to the old one: one used up by its signal left
    // the default action, which stays for the rest of the way out.
    struct sigaction now {};
    if (::sigaction(kSignals[i], nullptr, &now) == 0 && now.sa_handler == onQuitSignal)
      ::sigaction(kSignals[i], &old_[i], nullptr);
  }
  wakeFd.store(-1);
  // The reader ends at the end of the pipe, once it has read what came before.
  if (write_ >= 0) ::close(write_);
  if (reader_.joinable()) reader_.join();
  if (read_ >= 0) ::close(read_);
  read_ = write_ = -1;
}

}  // namespace riff::engine::sdl
