/*
 * Checks when and in what order one-shot timers fire, with time moved by hand. Each case sets up
 * timers whose actions log a label and the clock's reading, moves the clock, then compares the
 * log, so one comparison covers both order and moment. Time moves in two ways: advance with the
 * timers stops at due times on the way and fires there, while advance alone jumps and leaves the
 * firing to a later runDue or advance.
 */
#include "engine/timers.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/headless.h"

namespace riff::engine {
namespace {

// A clock, its timers and a log of what fired, each entry "label@time".
struct Fixture {
  VirtualClock clock;
  Timers timers{clock};
  std::vector<std::string> log;

  TimerId note(double ms, const std::string& label) {
    // The time is read when the timer fires, not when it is made, so the log shows the moment of
    // firing. The action holds this fixture's address, so the fixture must stay where it is.
    return timers.after(ms, [this, label] { log.push_back(label + "@" + std::to_string(clock.nowMs())); });
  }
  std::string at(const std::string& label, double ms) const { return label + "@" + std::to_string(ms); }
};

TEST(Timers, FireByDueTimeThenByCreationEachAtItsDueTime) {
  Fixture f;
  f.note(30, "c");
  f.note(10, "a1");
  f.note(20, "b");
  f.note(10, "a2");
  f.clock.advance(5);
  f.note(5, "a3");  // due at 10 as well, made last
  f.clock.advance(100, f.timers);
  EXPECT_EQ(f.log,
            (std::vector{f.at("a1", 10), f.at("a2", 10), f.at("a3", 10), f.at("b", 20), f.at("c", 30)}));
  EXPECT_EQ(f.timers.count(), 0u);
  EXPECT_DOUBLE_EQ(f.clock.nowMs(), 105);
}

TEST(Timers, RunDueFiresOnlyWhatIsDueAndInOrderAfterAJump) {
  Fixture f;
  const TimerId late = f.note(50, "late");
  f.note(20, "b");
  f.note(10, "a");
  const TimerId exact = f.note(40, "exact");
  f.clock.advance(40);  // no timer runs while the clock jumps
  EXPECT_TRUE(f.log.empty());
  f.timers.runDue();
  EXPECT_EQ(f.log, (std::vector{f.at("a", 40), f.at("b", 40), f.at("exact", 40)}));
  EXPECT_FALSE(f.timers.pending(exact));
  EXPECT_TRUE(f.timers.pending(late));
  EXPECT_EQ(f.timers.count(), 1u);
  EXPECT_EQ(f.timers.nextDue(), 50);
}

TEST(Timers, CancelForgetsAPendingTimerAndIgnoresFiredAndUnknownOnes) {
  Fixture f;
  const TimerId first = f.note(10, "first");
  const TimerId dropped = f.note(20, "dropped");
  f.note(30, "last");
  f.clock.advance(10, f.timers);
  f.timers.cancel(dropped);
  EXPECT_FALSE(f.timers.pending(dropped));
  EXPECT_EQ(f.timers.count(), 1u);
  // None of these touch the timer still waiting.
  for (const TimerId id : {first, dropped, TimerId{0}, TimerId{999}}) f.timers.cancel(id);
  EXPECT_EQ(f.timers.count(), 1u);
  f.clock.advance(100, f.timers);
  EXPECT_EQ(f.log, (std::vector{f.at("first", 10), f.at("last", 30)}));
}

TEST(Timers, AnActionCanCancelATimerDueAtTheSameTime) {
  Fixture f;
  TimerId second = 0;
  // The id is captured by reference because the timer it names is made a line later. Made first,
  // this one also fires first of the two due at 10.
  f.timers.after(10, [&] { f.timers.cancel(second); });
  second = f.note(10, "second");
  f.clock.advance(10, f.timers);
  EXPECT_TRUE(f.log.empty());
}

TEST(Timers, TimersMadeWhileFiringFireInTheSameRunWhenAlreadyDue) {
  Fixture f;
  // A child's delay counts from the clock's reading while its parent fires: at 100 here, so 100
  // and 105, but at 10 in the second half, so 10 and 15.
  f.timers.after(10, [&] {
    f.note(0, "now");
    f.note(5, "soon");
  });
  f.note(10, "sibling");  // due long before the children
  f.clock.advance(100);
  f.timers.runDue();  // the clock is at 100: both children are due by then
  EXPECT_EQ(f.log, (std::vector{f.at("sibling", 100), f.at("now", 100)}));
  EXPECT_EQ(f.timers.count(), 1u);  // "soon" is due at 105

  Fixture g;
  g.timers.after(10, [&] {
    g.note(0, "now");
    g.note(5, "soon");
  });
  g.clock.advance(100, g.timers);  // a virtual clock stops at every due time
  EXPECT_EQ(g.log, (std::vector{g.at("now", 10), g.at("soon", 15)}));
}

TEST(Timers, BadDelaysFireAtOnceOrNever) {
  Fixture f;
  f.clock.advance(7);
  f.note(-5, "negative");
  f.note(std::nan(""), "nan");
  const TimerId never = f.note(std::numeric_limits<double>::infinity(), "never");
  f.timers.runDue();
  EXPECT_EQ(f.log, (std::vector{f.at("negative", 7), f.at("nan", 7)}));
  f.clock.advance(1e12, f.timers);
  EXPECT_TRUE(f.timers.pending(never));
}

TEST(VirtualClock, AdvanceZeroFiresWhatIsDueAndBackwardStepsAreRefused) {
  Fixture f;
  f.note(0, "zero");
  f.clock.advance(0, f.timers);
  EXPECT_EQ(f.log, (std::vector{f.at("zero", 0)}));
  EXPECT_THROW(f.clock.advance(-1, f.timers), std::invalid_argument);
  EXPECT_THROW(f.clock.advance(std::nan("")), std::invalid_argument);
  EXPECT_DOUBLE_EQ(f.clock.nowMs(), 0);
}

TEST(VirtualClock, ATimerLeftOverdueFiresWithoutMovingTimeBack) {
  Fixture f;
  f.note(10, "overdue");
  f.clock.advance(50);  // jumped past it without the timers
  f.note(5, "next");
  // Time runs from 50 to 60: the timer due at 10 fires at once, at 50, and the one due at 50 + 5
  // fires at 55.
  f.clock.advance(10, f.timers);
  EXPECT_EQ(f.log, (std::vector{f.at("overdue", 50), f.at("next", 55)}));
  EXPECT_DOUBLE_EQ(f.clock.nowMs(), 60);
}

}  // namespace
}  // namespace riff::engine
