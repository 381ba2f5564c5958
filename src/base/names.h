#pragma once

#include <string_view>

// Names the program's parts share, each defined once.
namespace pellucora::names {

// The label of the program's one window; local-page grants name it too.
inline constexpr std::string_view main_window = "main";

// The program's own URL scheme: deep links and the page's wrapped requests.
inline constexpr std::string_view scheme = "pellucora";

// Service keys, in registration order; also the keys of the service settings map.
inline constexpr std::string_view single_instance_service = "single-instance";
inline constexpr std::string_view deep_link_service = "deep-link";
inline constexpr std::string_view dialog_service = "dialog";
inline constexpr std::string_view process_service = "process";
inline constexpr std::string_view opener_service = "opener";
inline constexpr std::string_view updater_service = "updater";

}  // namespace pellucora::names
