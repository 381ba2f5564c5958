#pragma once

#include <map>
#include <string>
#include <string_view>

namespace pellucora::shell {

// Asset path ("/index.html") -> brotli-compressed bytes compiled into the program.
using AssetStore = std::map<std::string, std::string_view, std::less<>>;

}  // namespace pellucora::shell
