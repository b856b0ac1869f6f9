// The last word of a program's main(): an exception that escapes the program's body becomes one
// line on standard error, named by the program, and the program's failure status.
#pragma once

#include <exception>
#include <iostream>
#include <new>
#include <string_view>

namespace riff {

// Returns body()'s status. An exception that escapes it is written as "<program>: <what>" (a
// failed allocation as "<program>: out of memory", since what() says nothing a user can read)
// and `failure` is returned.
template <class Body>
int runProgramMain(std::string_view program, int failure, Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::cerr << program << ": out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << '\n';
  }
  return failure;
}

}  // namespace riff
