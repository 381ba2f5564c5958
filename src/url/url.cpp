/*
 * Builds Url values from the basic parser's record and reads their components back. parse cleans
 * the input and fills a per-thread record through the basic parser. UrlSerializer::to_url then
 * writes the whole serialisation into one string and stores where each component starts or ends.
 * Every getter is a slice between two stored offsets, so only protocol and origin build new
 * strings.
 */
#include "url/url.h"

#include <charconv>
#include <cstddef>
#include <limits>

#include "url/basic_parser.h"
#include "url/failure_reasons.h"
#include "url/scheme.h"
#include "url/url_record.h"
#include "base/utf8.h"

namespace pellucora::url {

// Writes a parsed record into a Url: one string, sized once, plus offsets.
class UrlSerializer {
 public:
  static Result<Url> to_url(const detail::UrlRecord& record);
};

namespace {

// Inputs larger than this are kept in their own allocation rather than in
// the reused per-thread buffers.
constexpr std::size_t kScratchKeepLimit = std::size_t{1} << 16;

// https://url.spec.whatwg.org/#c0-control-or-space
constexpr bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

constexpr bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// The basic URL parser's first two steps (trim C0 controls and spaces, drop
// tabs and newlines) plus reading invalid UTF-8 as U+FFFD. Returns `input`
// itself when nothing needs to change, else a view of `scratch`.
std::string_view clean_input(std::string_view input, std::string& scratch) {
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  bool has_tab_or_newline = false;
  bool has_non_ascii = false;
  for (const char c : input) {
    has_tab_or_newline |= is_tab_or_newline(c);
    has_non_ascii |= static_cast<unsigned char>(c) >= 0x80;
  }
  // UTF-8 validity is checked only when a non-ASCII byte was seen, since pure ASCII is always
  // valid.
  const bool invalid_utf8 = has_non_ascii && !is_valid_utf8(input);
  if (!has_tab_or_newline && !invalid_utf8) return input;
  scratch.clear();
  for (const char c : input) {
    if (!is_tab_or_newline(c)) scratch.push_back(c);
  }
  if (invalid_utf8) scratch = to_valid_utf8(scratch);
  return scratch;
}

std::string_view slice(const std::string& s, std::uint32_t begin, std::uint32_t end) {
  return std::string_view(s).substr(begin, end - begin);
}

}  // namespace

Result<Url> UrlSerializer::to_url(const detail::UrlRecord& record) {
  // Five characters hold any 16-bit port, at most 65535.
  char port_digits[5];
  std::size_t port_length = 0;
  if (record.port) {
    port_length = static_cast<std::size_t>(
        std::to_chars(port_digits, port_digits + sizeof port_digits, *record.port).ptr -
        port_digits);
  }
  const bool has_credentials = !record.username.empty() || !record.password.empty();
  // https://url.spec.whatwg.org/#url-serializing step 3: a path starting with
  // an empty segment, without a host, would otherwise read back as one.
  const bool needs_path_prefix = !record.has_host && !record.has_opaque_path &&
                                 record.path.size() > 1 && record.path[0] == '/' &&
                                 record.path[1] == '/';

  // The reserved length counts the ":" after the scheme, "//" before a host, ":" and "@" for
  // credentials, ":" before a port, the "/." prefix, and the "?" and "#" markers. It must fit in
  // 32 bits because every stored offset is a uint32_t.
  std::size_t size = record.scheme.size() + 1 + record.path.size();
  if (record.has_host) {
    size += 2 + record.host.size();
    if (has_credentials) size += record.username.size() + record.password.size() + 2;
    if (record.port) size += 1 + port_length;
  }
  if (needs_path_prefix) size += 2;
  if (record.has_query) size += 1 + record.query.size();
  if (record.has_fragment) size += 1 + record.fragment.size();
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    return fail(std::string(reason::kTooLong));
  }

  Url url;
  std::string& href = url.href_;
  href.reserve(size);
  const auto mark = [&href] { return static_cast<std::uint32_t>(href.size()); };
  href.append(record.scheme);
  // scheme_end_ is the index of the ":"; getters step past it by 1, or by 3 for "://".
  url.scheme_end_ = mark();
  href.push_back(':');
  if (record.has_host) {
    href.append("//");
    if (has_credentials) {
      href.append(record.username);
      // With credentials, username_end_ sits on the ":" before a password, or on the "@" when
      // there is none; without them it equals host_start_.
      url.username_end_ = mark();
      if (!record.password.empty()) {
        href.push_back(':');
        href.append(record.password);
      }
      href.push_back('@');
    } else {
      url.username_end_ = mark();
    }
    url.host_start_ = mark();
    href.append(record.host);
    url.host_end_ = mark();
    if (record.port) {
      href.push_back(':');
      href.append(port_digits, port_length);
    }
    url.port_end_ = mark();
  } else {
    // Without a host these offsets all fall on the position after ":", so username, host and port
    // read as empty.
    url.username_end_ = url.host_start_ = url.host_end_ = url.port_end_ = mark();
  }
  // The "/." goes before path_start_, so pathname() still returns the path that starts with "//":
  // "web+demo:/.//x" has pathname "//x".
  if (needs_path_prefix) href.append("/.");
  url.path_start_ = mark();
  href.append(record.path);
  url.path_end_ = mark();
  if (record.has_query) {
    href.push_back('?');
    href.append(record.query);
  }
  // query_end_ is marked even without a query, so it then equals path_end_, and any fragment
  // always starts at query_end_.
  url.query_end_ = mark();
  if (record.has_fragment) {
    href.push_back('#');
    href.append(record.fragment);
  }
  url.has_host_ = record.has_host;
  url.has_opaque_path_ = record.has_opaque_path;
  url.has_query_ = record.has_query;
  url.has_fragment_ = record.has_fragment;
  url.port_ = record.port;
  return url;
}

std::string Url::origin() const {
  switch (detail::scheme_type(scheme())) {
    case detail::SchemeType::http:
    case detail::SchemeType::https:
    case detail::SchemeType::ws:
    case detail::SchemeType::wss:
    case detail::SchemeType::ftp: {
      std::string origin;
      origin.reserve(scheme_end_ + 3 + (port_end_ - host_start_));
      origin.append(scheme()).append("://").append(host());
      return origin;
    }
    case detail::SchemeType::file:
    case detail::SchemeType::not_special:
      break;
  }
  // https://url.spec.whatwg.org/#concept-url-origin: a blob URL has the
  // origin of the http(s) URL in its path.
  if (scheme() == "blob") {
    const auto inner = parse(pathname());
    if (inner) {
      const auto inner_type = detail::scheme_type(inner->scheme());
      if (inner_type == detail::SchemeType::http || inner_type == detail::SchemeType::https) {
        return inner->origin();
      }
    }
  }
  return "null";
}

std::string Url::protocol() const { return href_.substr(0, scheme_end_ + 1); }

std::string_view Url::scheme() const { return slice(href_, 0, scheme_end_); }

std::string_view Url::username() const {
  return has_host_ ? slice(href_, scheme_end_ + 3, username_end_) : std::string_view{};
}

std::string_view Url::password() const {
  // A password exists only when the byte at username_end_ is ":", and it runs up to the "@" just
  // before host_start_.
  if (username_end_ < host_start_ && href_[username_end_] == ':') {
    return slice(href_, username_end_ + 1, host_start_ - 1);
  }
  return {};
}

std::string_view Url::host() const { return slice(href_, host_start_, port_end_); }

std::string_view Url::hostname() const { return slice(href_, host_start_, host_end_); }

std::string_view Url::port() const {
  return port_ ? slice(href_, host_end_ + 1, port_end_) : std::string_view{};
}

std::optional<std::uint16_t> Url::port_number() const { return port_; }

std::string_view Url::pathname() const { return slice(href_, path_start_, path_end_); }

std::string_view Url::search() const {
  // A query of only "?" gives an empty string here, as no query does; query() keeps those two
  // cases apart, and hash() and fragment() do the same for "#".
  return query_end_ - path_end_ > 1 ? slice(href_, path_end_, query_end_) : std::string_view{};
}

std::string_view Url::hash() const {
  return href_.size() - query_end_ > 1 ? std::string_view(href_).substr(query_end_)
                                       : std::string_view{};
}

bool Url::has_host() const { return has_host_; }

bool Url::has_opaque_path() const { return has_opaque_path_; }

std::optional<std::string_view> Url::query() const {
  if (!has_query_) return std::nullopt;
  return slice(href_, path_end_ + 1, query_end_);
}

std::optional<std::string_view> Url::fragment() const {
  if (!has_fragment_) return std::nullopt;
  return std::string_view(href_).substr(query_end_ + 1);
}

Result<Url> parse(std::string_view input, const Url* base) {
  // Per-thread buffers reused across calls; the record is cleared first so nothing from the
  // previous parse carries over.
  thread_local std::string input_scratch;
  thread_local detail::UrlRecord record;
  record.clear();
  const std::string_view cleaned = clean_input(input, input_scratch);
  Result<Url> result = [&]() -> Result<Url> {
    if (auto parsed = detail::run_basic_parser(cleaned, base, record); !parsed) {
      return std::unexpected(std::move(parsed.error()));
    }
    return UrlSerializer::to_url(record);
  }();
  // The returned Url owns its own string, so buffers that grew past 64 KiB for a large input can
  // be released here without affecting it.
  if (input_scratch.capacity() > kScratchKeepLimit) std::string().swap(input_scratch);
  if (record.path.capacity() > kScratchKeepLimit || record.query.capacity() > kScratchKeepLimit ||
      record.fragment.capacity() > kScratchKeepLimit ||
      record.host.capacity() > kScratchKeepLimit ||
      record.username.capacity() > kScratchKeepLimit ||
      record.password.capacity() > kScratchKeepLimit) {
    record = detail::UrlRecord{};
  }
  return result;
}

}  // namespace pellucora::url
