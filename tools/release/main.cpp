// pellucora-release: makes signing keys, signs update packages, writes and checks the release
// manifest that the shell's updater reads. `pellucora-release --help` lists the commands.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "release_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  pellucora::release::Console console{std::cin, std::cout, std::cerr,
                                      ::isatty(STDIN_FILENO) == 1};
  int status = pellucora::release::run_release_tool(arguments, console);
  std::cout.flush();
  return status;
}
