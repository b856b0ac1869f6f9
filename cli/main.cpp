#include <exception>
#include <iostream>
#include <new>

#include "cli/riffgen.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  try {
    return riff::cli::run({argv + 1, argv + argc}, std::cin, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {  // copying the arguments, before run catches its own
    std::cerr << "riffgen: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "riffgen: " << e.what() << '\n';
  }
  return riff::cli::kFailure;
}
