#pragma once

#include <string>
#include <string_view>
#include <vector>

// Command lines as Windows programs built with the usual C runtime split them
// (CommandLineToArgvW's rules): every argument comes back as it was given.
namespace pellucora::platform::windows {

std::wstring quote_argument(std::wstring_view argument);
std::wstring join_command_line(const std::vector<std::wstring>& arguments);

}  // namespace pellucora::platform::windows
