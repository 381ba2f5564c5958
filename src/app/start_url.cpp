#include "app/start_url.h"

#include "base/utf8.h"
#include "url/origin_text.h"

namespace pellucora::app {

Result<StartUrl> resolve_start_url(const char* variable_value, std::string_view default_url) {
  std::string text(default_url);
  if (variable_value != nullptr && is_valid_utf8(variable_value)) text = variable_value;
  auto origin = url::origin_text(text);
  if (!origin) return fail(std::string(invalid_start_url_message));
  return StartUrl{std::move(text), std::move(*origin)};
}

}  // namespace pellucora::app
