#include "webview/engine_environment.h"

#include "shell/system.h"

namespace pellucora::webview {

shell::EngineEnvironment engine_environment(std::string_view identifier) {
  return {shell::system::user_folders().data / identifier};
}

}  // namespace pellucora::webview
