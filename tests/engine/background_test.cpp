// Background work on threads: callbacks come back only through deliver(), on the delivering
// thread and in order; works run at once; nothing runs once the background is gone.
#include "engine/background.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/headless.h"

namespace riff::engine {
namespace {

using namespace std::chrono_literals;

// Generous: only a broken background waits this long.
constexpr auto kPatience = 10s;

// A gate that threads wait at until it opens; the wait gives up after kPatience.
class Gate {
 public:
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, kPatience, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

TEST(ThreadBackground, CallbacksRunOnlyWhenDeliveredOnTheDeliveringThreadInTheOrderPosted) {
  std::atomic<int> wakes = 0;
  ThreadBackground background([&wakes] { ++wakes; });
  std::vector<int> ran;  // touched only by callbacks
  std::vector<std::thread::id> ranOn;
  Background::Post kept;
  std::thread::id workerThread;
  background.start([&](const Background::Post& post) {
    workerThread = std::this_thread::get_id();
    for (int i = 0; i < 50; ++i) {
      post([&ran, &ranOn, i] {
        ran.push_back(i);
        ranOn.push_back(std::this_thread::get_id());
      });
    }
    post({});  // an empty callback is dropped
    kept = post;
  });
  ASSERT_TRUE(background.waitUntilIdle(kPatience));
  EXPECT_EQ(background.running(), 0u);
  EXPECT_TRUE(ran.empty());    // posted, not delivered
  EXPECT_EQ(wakes.load(), 1);  // one wake for the posts to an empty queue

  ASSERT_TRUE(background.deliver());
  ASSERT_EQ(ran.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(ranOn[static_cast<std::size_t>(i)], std::this_thread::get_id());
  }
  EXPECT_NE(workerThread, std::this_thread::get_id());
  EXPECT_FALSE(background.deliver());

  // A callback posted while delivering waits for the next delivery.
  kept([&] { kept([&ran] { ran.push_back(100); }); });
  EXPECT_EQ(wakes.load(), 2);
  EXPECT_TRUE(background.deliver());
  EXPECT_EQ(ran.size(), 50u);
  EXPECT_TRUE(background.deliver());
  EXPECT_EQ(ran.back(), 100);
}

TEST(ThreadBackground, WorksStartedOneAfterTheOtherRunAtOnce) {
  ThreadBackground background;
  // Each work arrives and waits for the other: run one after the other, the first gives up.
  std::mutex mutex;
  std::condition_variable arrived;
  int here = 0;
  std::vector<bool> met;
  const auto meet = [&](const Background::Post& post) {
    std::unique_lock lock(mutex);
    ++here;
    arrived.notify_all();
    const bool both = arrived.wait_for(lock, kPatience, [&] { return here == 2; });
    post([&met, both] { met.push_back(both); });
  };
  background.start(meet);
  background.start(meet);
  ASSERT_TRUE(background.waitUntilIdle(2 * kPatience));
  EXPECT_TRUE(background.deliver());
  EXPECT_EQ(met, (std::vector<bool>{true, true}));
  // Ended works are joined as new ones start; the background goes on working.
  background.start([&](const Background::Post& post) { post([&met] { met.push_back(false); }); });
  EXPECT_TRUE(background.waitAndDeliver(kPatience));
  EXPECT_EQ(met.size(), 3u);
}

TEST(ThreadBackground, TheOwnerGoingJoinsTheWorkersAndNothingPostedRunsAfterIt) {
  std::atomic<int> wakes = 0;
  bool ran = false;
  std::atomic<bool> finished = false;
  Background::Post kept;
  auto held = std::make_shared<int>(0);  // held by a callback that is never delivered
  const std::weak_ptr<int> heldWatch = held;
  Gate started, going;
  {
    ThreadBackground background([&wakes] { ++wakes; });
    background.start([&, owned = std::move(held)](const Background::Post& post) mutable {
      post([&ran, last = std::move(owned)] { ran = true; });
      kept = post;
      started.open();
      // Still working when the owner goes: the destructor waits for the rest.
      going.wait();
      std::this_thread::sleep_for(20ms);
      post([&ran] { ran = true; });
      finished = true;
    });
    ASSERT_TRUE(started.wait());
    going.open();
  }
  EXPECT_TRUE(finished);             // joined, not left running
  EXPECT_TRUE(heldWatch.expired());  // the undelivered callback was dropped, not kept
  // A copy of post outlives the owner safely: what it posts is dropped at once, from any thread.
  auto late = std::make_shared<int>(0);
  const std::weak_ptr<int> lateWatch = late;
  std::thread([&] { kept([&ran, last = std::move(late)] { ran = true; }); }).join();
  EXPECT_TRUE(lateWatch.expired());
  kept([&ran] { ran = true; });
  EXPECT_EQ(wakes.load(), 1);  // the posts during and after destruction woke nothing
  EXPECT_FALSE(ran);
}

TEST(ThreadBackground, ExceptionsReachTheEventThread) {
  ThreadBackground background;
  std::vector<int> ran;
  background.start([](const Background::Post&) { throw std::runtime_error("no route to the server"); });
  ASSERT_TRUE(background.waitUntilIdle(kPatience));
  try {
    background.deliver();
    ADD_FAILURE() << "the work's exception was not rethrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no route to the server");
  }
  EXPECT_FALSE(background.deliver());

  // A callback that throws leaves the call; those after it wait for the next one.
  background.start([&ran](const Background::Post& post) {
    post([&ran] { ran.push_back(1); });
    post([] { throw std::logic_error("bad callback"); });
    post([&ran] { ran.push_back(3); });
  });
  ASSERT_TRUE(background.waitUntilIdle(kPatience));
  EXPECT_THROW(background.deliver(), std::logic_error);
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_TRUE(background.deliver());
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));

  EXPECT_THROW(background.start({}), std::invalid_argument);
}

TEST(HeadlessBackground, ATestDeliversWhatARunningWorkPostedThenWhatItPostedToTheEnd) {
  HeadlessPlatform platform;
  std::vector<std::string> shown;
  Gate sent;
  platform.background.start([&shown, &sent](const Background::Post& post) {
    post([&shown] { shown.push_back("half sent"); });
    if (!sent.wait()) return;
    post([&shown] { shown.push_back("sent"); });
  });
  // Waits for what has been posted while the work still runs.
  EXPECT_TRUE(platform.background.waitAndDeliver(kPatience));
  EXPECT_EQ(shown, std::vector<std::string>{"half sent"});
  EXPECT_EQ(platform.background.running(), 1u);
  sent.open();
  ASSERT_TRUE(platform.background.waitUntilIdle(kPatience));
  platform.background.deliver();
  EXPECT_EQ(shown, (std::vector<std::string>{"half sent", "sent"}));
}

}  // namespace
}  // namespace riff::engine
