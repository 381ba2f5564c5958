#pragma once

#include <string_view>

// Where this build looks for releases and the key their packages must be signed with. Both are
// fixed when the program is built (see cmake/update_channel.cmake); nothing at run time
// changes them.
namespace pellucora::settings {

// The update host, optionally with ":port".
std::string_view update_host();

// Base64 of the minisign public-key file.
std::string_view updater_pubkey();

}  // namespace pellucora::settings
