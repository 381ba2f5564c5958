#pragma once

#include <functional>
#include <string>
#include <vector>

#include "url/url.h"

namespace pellucora::shell {

struct LogicalSize {
  int width = 0;
  int height = 0;
};

// Called for each top-level navigation of the view before it starts, with the
// target already parsed; true lets it proceed, false cancels it.
using NavigationHook = std::function<bool(const url::Url& target)>;

struct WindowOptions {
  std::string label;
  std::string url;
  std::string title;
  LogicalSize inner_size;
  LogicalSize min_inner_size;
  std::string user_agent;
  // Run in every new top-level document before the page's own scripts.
  std::vector<std::string> init_scripts;
  NavigationHook navigation_hook;
};

}  // namespace pellucora::shell
