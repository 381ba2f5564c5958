#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pellucora {

// `pattern` with each "{}" replaced by the next of `values`, in order; a "{}" beyond the values
// stays as it is.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// Replaces every occurrence of `from` (not empty) in `text` by `to`, left to right.
void replace_all(std::string& text, std::string_view from, std::string_view to);

// The lines of `text`, separated by line feeds, a carriage return before a line feed dropped; a
// final line feed ends the last line rather than starting another.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace pellucora
