#pragma once

#include <istream>
#include <ostream>

namespace pellucora::release {

// Where a command reads and writes. When `in_is_terminal`, passwords are read from standard
// input's terminal with echo off; otherwise from `in`.
struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool in_is_terminal = false;
};

}  // namespace pellucora::release
