#include "shell/site_records.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <vector>

namespace pellucora::shell {
namespace {

constexpr std::string_view permissions_header = "pellucora-site-permissions 1";
constexpr std::string_view zoom_header = "pellucora-zoom-levels 1";
constexpr std::string_view allow_word = "allow";
constexpr std::string_view deny_word = "deny";

struct PermissionWords {
  SitePermission permission;
  std::string_view name;
  std::string_view question;
};

constexpr std::array<PermissionWords, 5> permission_words{{
    {SitePermission::notifications, "notifications", "show notifications"},
    {SitePermission::geolocation, "geolocation", "know your location"},
    {SitePermission::camera, "camera", "use your camera"},
    {SitePermission::microphone, "microphone", "use your microphone"},
    {SitePermission::clipboard_read, "clipboard-read", "read your clipboard"},
}};

constexpr std::array<double, 13> zoom_steps{0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1,
                                            1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

const PermissionWords& words_of(SitePermission permission) {
  return *std::ranges::find(permission_words, permission, &PermissionWords::permission);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The record lines after the exact header, or nothing when the header is not there. Every
// line ends with a line feed, the last one included.
std::optional<std::vector<std::string_view>> records(std::string_view text,
                                                     std::string_view header) {
  if (!text.ends_with('\n')) return std::nullopt;
  std::vector<std::string_view> lines = split(text.substr(0, text.size() - 1), '\n');
  if (lines.front() != header) return std::nullopt;
  lines.erase(lines.begin());
  return lines;
}

// A plain decimal ("1", "1.25"), read exactly as the nearest double, without the locale.
std::optional<double> read_decimal(std::string_view text) {
  constexpr std::uint64_t exact_limit = std::uint64_t{1} << 53;
  std::uint64_t digits = 0;
  int fraction_digits = 0;
  bool seen_digit = false;
  bool in_fraction = false;
  for (char c : text) {
    if (c == '.' && !in_fraction && seen_digit) {
      in_fraction = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    if (digits >= exact_limit) return std::nullopt;
    seen_digit = true;
    if (in_fraction) ++fraction_digits;
  }
  if (!seen_digit || text.back() == '.') return std::nullopt;
  // One correctly rounded division of two exact values.
  double scale = 1;
  for (int i = 0; i < fraction_digits; ++i) scale *= 10;
  return static_cast<double>(digits) / scale;
}

bool plausible_origin(std::string_view origin) {
  return !origin.empty() && origin.find("://") != std::string_view::npos &&
         std::ranges::none_of(origin, [](char c) {
           return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
         });
}

}  // namespace

std::string permission_question(std::string_view origin, SitePermission permission) {
  return "Allow " + std::string(origin) + " to " + std::string(words_of(permission).question) +
         "?";
}

PermissionAnswers read_permission_answers(std::string_view text) {
  auto lines = records(text, permissions_header);
  if (!lines) return {};
  PermissionAnswers answers;
  for (std::string_view line : *lines) {
    std::vector<std::string_view> fields = split(line, '\t');
    if (fields.size() != 3 || !plausible_origin(fields[0])) return {};
    auto words = std::ranges::find(permission_words, fields[1], &PermissionWords::name);
    if (words == permission_words.end()) return {};
    if (fields[2] != allow_word && fields[2] != deny_word) return {};
    answers[{std::string(fields[0]), words->permission}] = fields[2] == allow_word;
  }
  return answers;
}

std::string write_permission_answers(const PermissionAnswers& answers) {
  std::string text = std::string(permissions_header) + "\n";
  for (const auto& [key, allowed] : answers) {
    text += key.first + "\t" + std::string(words_of(key.second).name) + "\t" +
            std::string(allowed ? allow_word : deny_word) + "\n";
  }
  return text;
}

ZoomLevels read_zoom_levels(std::string_view text) {
  auto lines = records(text, zoom_header);
  if (!lines) return {};
  ZoomLevels levels;
  for (std::string_view line : *lines) {
    std::vector<std::string_view> fields = split(line, '\t');
    if (fields.size() != 2 || !plausible_origin(fields[0])) return {};
    std::optional<double> level = read_decimal(fields[1]);
    if (!level || *level < min_zoom_level || *level > max_zoom_level) return {};
    levels[std::string(fields[0])] = *level;
  }
  return levels;
}

std::string write_zoom_levels(const ZoomLevels& levels) {
  std::string text = std::string(zoom_header) + "\n";
  for (const auto& [origin, level] : levels) {
    std::array<char, 32> buffer{};
    auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), level);
    text += origin + "\t" + std::string(buffer.data(), written.ptr) + "\n";
  }
  return text;
}

double zoomed_in(double level) {
  auto next = std::ranges::upper_bound(zoom_steps, level + 1e-9);
  return next == zoom_steps.end() ? max_zoom_level : *next;
}

double zoomed_out(double level) {
  auto first_not_below = std::ranges::lower_bound(zoom_steps, level - 1e-9);
  return first_not_below == zoom_steps.begin() ? min_zoom_level : *std::prev(first_not_below);
}

}  // namespace pellucora::shell
