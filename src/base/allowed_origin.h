#pragma once

#include <string>

namespace pellucora {

// Managed state: the origin text of the start URL, registered once at start-up
// and never changed. The view may only stay inside this origin.
struct AllowedOrigin {
  std::string text;
};

}  // namespace pellucora
