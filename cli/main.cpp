#include <iostream>

#include "cli/riffgen.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return riff::cli::run({argv + 1, argv + argc}, std::cout, std::cerr);
}
