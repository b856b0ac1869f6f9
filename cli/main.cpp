#include <iostream>

#include "base/program_main.h"
#include "cli/riffgen.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // An out-of-memory here is met copying the arguments, before run catches its own.
  return riff::runProgramMain("riffgen", riff::cli::kFailure, [&] {
    return riff::cli::run({argv + 1, argv + argc}, std::cin, std::cout, std::cerr);
  });
}
