// Work off the event thread, such as a network transfer, as the layers below the app ask for it;
// the engine runs it (engine::ThreadBackground) and delivers what it posts between frames.
#pragma once

#include <functional>

namespace riff {

// Each work runs at once on a worker thread of its own, beside any others; it must not touch the
// app's state itself, only hand callbacks to `post` (from any thread, any number of times). Those
// run later on the event thread, one at a time, between frames, in the order posted. Callbacks
// posted once the background is gone are dropped, never run.
class Background {
 public:
  using Callback = std::function<void()>;
  using Post = std::function<void(Callback)>;
  using Work = std::function<void(const Post& post)>;
  virtual ~Background() = default;
  // Starts `work` on a worker thread; called on the event thread. Throws std::invalid_argument
  // for an empty work, std::system_error when no thread can be started.
  virtual void start(Work work) = 0;
};

}  // namespace riff
