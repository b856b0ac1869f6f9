/*
 * Checks that runProgramMain passes on the body's status, and turns an exception into one line on
 * standard error and the failure status given by the caller.
 */
#include "base/program_main.h"

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace riff {
namespace {

// Standard error caught in a string for as long as it lives.
class CapturedErrors {
 public:
  // text_ must stay declared before saved_, because members are initialized in that order and this
  // initializer already uses text_'s buffer.
  CapturedErrors() : saved_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~CapturedErrors() { std::cerr.rdbuf(saved_); }
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* saved_;
};

TEST(ProgramMain, TheBodysStatusOrOneLineNamingTheProgramAndTheFailureStatus) {
  {
    CapturedErrors errors;
    EXPECT_EQ(runProgramMain("tool", 9, [] { return 3; }), 3);
    EXPECT_EQ(errors.text(), "");
  }
  {
    CapturedErrors errors;
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    EXPECT_EQ(runProgramMain("tool", 9, []() -> int { throw std::runtime_error("cannot read x"); }), 9);
    EXPECT_EQ(errors.text(), "tool: cannot read x\n");
  }
  {
    CapturedErrors errors;
    EXPECT_EQ(runProgramMain("tool", 9, []() -> int { throw std::bad_alloc(); }), 9);
    EXPECT_EQ(errors.text(), "tool: out of memory\n");
  }
}

}  // namespace
}  // namespace riff
