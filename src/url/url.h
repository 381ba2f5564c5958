#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pellucora::url {

// A URL as the WHATWG URL Standard's basic URL parser leaves it
// (https://url.spec.whatwg.org/#concept-url). Getters carry the standard's
// names and return what the URL API's attributes return.
class Url {
 public:
  // https://url.spec.whatwg.org/#dom-url-href
  const std::string& href() const { return href_; }
  // https://url.spec.whatwg.org/#dom-url-origin ("null" for an opaque origin)
  std::string origin() const;
  // Scheme followed by ":".
  std::string protocol() const;
  // Scheme without ":" (always lower case).
  std::string_view scheme() const;
  std::string_view username() const;
  std::string_view password() const;
  // Host and ":" port when there is a port; empty when the host is null.
  std::string_view host() const;
  // The serialised host; empty when the host is null.
  std::string_view hostname() const;
  // Decimal port, empty when the port is null (a default port is null).
  std::string_view port() const;
  std::optional<std::uint16_t> port_number() const;
  std::string_view pathname() const;
  // "?" + query, or empty when the query is null or empty.
  std::string_view search() const;
  // "#" + fragment, or empty when the fragment is null or empty.
  std::string_view hash() const;

  bool has_host() const;  // host is not null
  bool has_opaque_path() const;
  // The query without "?"; nullopt when the query is null (as opposed to empty).
  std::optional<std::string_view> query() const;
  std::optional<std::string_view> fragment() const;

 private:
  friend class UrlSerializer;
  // The serialisation (https://url.spec.whatwg.org/#concept-url-serializer)
  // plus the offsets of its components, so that every getter is a view:
  // scheme ":" ["//" [username [":" password] "@"] host [":" port]] path
  // ["?" query] ["#" fragment]. Without credentials username_end_ ==
  // host_start_; without a host every authority offset is scheme_end_ + 1.
  std::string href_;
  std::uint32_t scheme_end_ = 0;  // index of the ":" after the scheme
  std::uint32_t username_end_ = 0;
  std::uint32_t host_start_ = 0;
  std::uint32_t host_end_ = 0;
  std::uint32_t port_end_ = 0;    // == host_end_ when the port is null
  std::uint32_t path_start_ = 0;  // after the "/." that keeps "//" from reading as a host
  std::uint32_t path_end_ = 0;
  std::uint32_t query_end_ = 0;  // == path_end_ when the query is null
  bool has_host_ = false;
  bool has_opaque_path_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
  std::optional<std::uint16_t> port_;
};

// Parses `input` (UTF-8; invalid sequences read as U+FFFD) against an optional
// base URL. Failure is an error with a short reason, never an exception.
[[nodiscard]] Result<Url> parse(std::string_view input, const Url* base = nullptr);

}  // namespace pellucora::url
