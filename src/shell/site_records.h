#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pellucora::shell {

// What the hosted page may ask the user for.
enum class SitePermission { notifications, geolocation, camera, microphone, clipboard_read };

// The user's answers, by origin and permission: true for Allow, false for Deny.
using PermissionAnswers = std::map<std::pair<std::string, SitePermission>, bool>;

// The zoom level the user chose, by origin.
using ZoomLevels = std::map<std::string, double>;

// The question a prompt asks, naming the origin and the permission.
std::string permission_question(std::string_view origin, SitePermission permission);

// The answers file: a version line, then one "origin<TAB>permission<TAB>allow|deny" line each.
// Anything that does not read exactly so (another version, a broken line) yields no answers at
// all: the user is asked again, and nothing is taken as granted.
PermissionAnswers read_permission_answers(std::string_view text);
std::string write_permission_answers(const PermissionAnswers& answers);

// The zoom file: a version line, then one "origin<TAB>level" line each. A file that does not
// read exactly so yields no levels (every origin at 100%).
ZoomLevels read_zoom_levels(std::string_view text);
std::string write_zoom_levels(const ZoomLevels& levels);

// The zoom steps the keys and the wheel go through; `level` need not be one of them.
inline constexpr double min_zoom_level = 0.3;
inline constexpr double max_zoom_level = 3.0;
double zoomed_in(double level);
double zoomed_out(double level);

}  // namespace pellucora::shell
