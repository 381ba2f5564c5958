#include "settings/update_channel.h"

// Generated for each build configuration that compiles this file.
#include "update_channel_values.h"

namespace pellucora::settings {

std::string_view update_host() { return update_channel_values::update_host; }

std::string_view updater_pubkey() { return update_channel_values::updater_pubkey; }

}  // namespace pellucora::settings
