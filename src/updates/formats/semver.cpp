#include "updates/formats/semver.h"

#include <algorithm>
#include <charconv>

#include "base/ascii.h"

namespace pellucora::updates {
namespace {

bool is_identifier_char(char c) {
  return is_ascii_alphanumeric(c) || c == '-';
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return is_ascii_digit(c); });
}

std::string invalid(std::string_view text, std::string_view reason) {
  return "invalid semantic version `" + std::string(text) + "`: " + std::string(reason);
}

Result<std::uint64_t> parse_core_number(std::string_view whole, std::string_view part,
                                        std::string_view name) {
  if (!all_digits(part)) {
    return fail(invalid(whole, "the " + std::string(name) + " version is not a number"));
  }
  if (part.size() > 1 && part.front() == '0') {
    return fail(invalid(whole, "the " + std::string(name) + " version has a leading zero"));
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) {
    return fail(invalid(whole, "the " + std::string(name) + " version is too large"));
  }
  return value;
}

Result<std::vector<std::string>> parse_identifiers(std::string_view whole, std::string_view part,
                                                   bool numeric_leading_zero_allowed) {
  std::vector<std::string> identifiers;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = part.find('.', start);
    std::string_view identifier =
        part.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (identifier.empty()) return fail(invalid(whole, "empty identifier"));
    if (!std::all_of(identifier.begin(), identifier.end(), is_identifier_char)) {
      return fail(invalid(whole, "identifier `" + std::string(identifier) +
                                     "` holds a character other than [0-9A-Za-z-]"));
    }
    if (!numeric_leading_zero_allowed && all_digits(identifier) && identifier.size() > 1 &&
        identifier.front() == '0') {
      return fail(invalid(
          whole, "numeric identifier `" + std::string(identifier) + "` has a leading zero"));
    }
    identifiers.emplace_back(identifier);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return identifiers;
}

// Digit strings compare by value without converting, so any length works.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  auto strip = [](std::string_view s) {
    std::size_t first = s.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : s.substr(first);
  };
  std::string_view sa = strip(a);
  std::string_view sb = strip(b);
  if (sa.size() != sb.size()) return sa.size() <=> sb.size();
  return sa.compare(sb) <=> 0;
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  bool a_numeric = all_digits(a);
  bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    std::strong_ordering by_value = compare_numeric(a, b);
    // Only build metadata may carry leading zeros; "01" and "1" stay distinct.
    return by_value != 0 ? by_value : a.compare(b) <=> 0;
  }
  if (a_numeric) return std::strong_ordering::less;
  if (b_numeric) return std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifier_lists(const std::vector<std::string>& a,
                                              const std::vector<std::string>& b) {
  std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    std::strong_ordering order = compare_identifier(a[i], b[i]);
    if (order != 0) return order;
  }
  return a.size() <=> b.size();
}

}  // namespace

std::string SemVer::to_string() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  auto append = [&text](char lead, const std::vector<std::string>& identifiers) {
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
      text.push_back(i == 0 ? lead : '.');
      text.append(identifiers[i]);
    }
  };
  append('-', pre_release);
  append('+', build);
  return text;
}

Result<SemVer> parse_semver(std::string_view text) {
  std::string_view rest = text;
  std::string_view build_part;
  std::string_view pre_part;
  bool has_build = false;
  bool has_pre = false;
  if (std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    build_part = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    has_build = true;
  }
  if (std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    pre_part = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    has_pre = true;
  }

  std::size_t first_dot = rest.find('.');
  std::size_t second_dot =
      first_dot == std::string_view::npos ? first_dot : rest.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos || rest.find('.', second_dot + 1) != rest.npos) {
    return fail(invalid(text, "expected major.minor.patch"));
  }

  SemVer version;
  auto major = parse_core_number(text, rest.substr(0, first_dot), "major");
  if (!major) return fail(major.error().message);
  auto minor =
      parse_core_number(text, rest.substr(first_dot + 1, second_dot - first_dot - 1), "minor");
  if (!minor) return fail(minor.error().message);
  auto patch = parse_core_number(text, rest.substr(second_dot + 1), "patch");
  if (!patch) return fail(patch.error().message);
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;

  if (has_pre) {
    auto identifiers = parse_identifiers(text, pre_part, false);
    if (!identifiers) return fail(identifiers.error().message);
    version.pre_release = std::move(*identifiers);
  }
  if (has_build) {
    auto identifiers = parse_identifiers(text, build_part, true);
    if (!identifiers) return fail(identifiers.error().message);
    version.build = std::move(*identifiers);
  }
  return version;
}

std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // A version with a pre-release is lower than the same version without one.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  return compare_identifier_lists(a.pre_release, b.pre_release);
}

std::strong_ordering compare_with_build(const SemVer& a, const SemVer& b) {
  if (auto order = compare_precedence(a, b); order != 0) return order;
  return compare_identifier_lists(a.build, b.build);
}

Result<SemVer> parse_release_version(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of('v'), text.size()));
  return parse_semver(text);
}

}  // namespace pellucora::updates
