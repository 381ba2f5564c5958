#include "url/basic_parser.h"

#include <cstddef>
#include <cstdint>

#include "base/ascii.h"
#include "url/failure_reasons.h"
#include "url/host.h"
#include "url/percent_encoding.h"

namespace pellucora::url::detail {
namespace {

constexpr int kEof = -1;

// The states of https://url.spec.whatwg.org/#concept-basic-url-parser.
enum class State : std::uint8_t {
  scheme_start,                      // #scheme-start-state
  scheme,                            // #scheme-state
  no_scheme,                         // #no-scheme-state
  special_relative_or_authority,     // #special-relative-or-authority-state
  path_or_authority,                 // #path-or-authority-state
  relative,                          // #relative-state
  relative_slash,                    // #relative-slash-state
  special_authority_slashes,         // #special-authority-slashes-state
  special_authority_ignore_slashes,  // #special-authority-ignore-slashes-state
  authority,                         // #authority-state
  host,                              // #host-state
  port,                              // #port-state
  file,                              // #file-state
  file_slash,                        // #file-slash-state
  file_host,                         // #file-host-state
  path_start,                        // #path-start-state
  path,                              // #path-state
  opaque_path,                       // #cannot-be-a-base-url-path-state
  query,                             // #query-state
  fragment,                          // #fragment-state
};

// https://url.spec.whatwg.org/#windows-drive-letter
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// https://url.spec.whatwg.org/#normalized-windows-drive-letter
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool is_percent_encoded_dot(std::string_view s) {
  return s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e';
}

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot_segment(std::string_view s) { return s == "." || is_percent_encoded_dot(s); }

// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot_segment(std::string_view s) {
  switch (s.size()) {
    case 2:
      return s == "..";
    case 4:
      return (s[0] == '.' && is_percent_encoded_dot(s.substr(1))) ||
             (s[3] == '.' && is_percent_encoded_dot(s.substr(0, 3)));
    case 6:
      return is_percent_encoded_dot(s.substr(0, 3)) && is_percent_encoded_dot(s.substr(3));
    default:
      return false;
  }
}

class BasicParser {
 public:
  BasicParser(std::string_view input, const Url* base, UrlRecord& url)
      : input_(input),
        size_(static_cast<std::ptrdiff_t>(input.size())),
        base_(base),
        base_type_(base != nullptr ? scheme_type(base->scheme()) : SchemeType::not_special),
        url_(url) {}

  Result<void> run();

 private:
  int at(std::ptrdiff_t i) const {
    return i >= 0 && i < size_ ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)])
                               : kEof;
  }
  std::string_view input_from(std::ptrdiff_t start, std::ptrdiff_t end) const {
    return input_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  }
  bool special() const { return is_special(url_.type); }
  bool is_special_backslash(int c) const { return c == '\\' && special(); }
  // EOF, "/", "?", "#", or "\" for special URLs: where an authority part ends.
  bool ends_authority_part(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || is_special_backslash(c);
  }

  void scheme_start_state(int c);
  void scheme_state(int c);
  Result<void> no_scheme_state(int c);
  void special_relative_or_authority_state(int c);
  void path_or_authority_state(int c);
  void relative_state(int c);
  void relative_slash_state(int c);
  void special_authority_slashes_state(int c);
  void special_authority_ignore_slashes_state(int c);
  Result<void> authority_state(int c);
  Result<void> host_state(int c);
  Result<void> port_state(int c);
  void file_state(int c);
  void file_slash_state(int c);
  Result<void> file_host_state(int c);
  void path_start_state(int c);
  void path_state(int c);
  void opaque_path_state(int c);
  void query_state(int c);
  void fragment_state(int c);

  void enter_authority() {
    state_ = State::authority;
    buffer_start_ = pointer_ + 1;
  }
  void start_query() {
    url_.has_query = true;
    state_ = State::query;
  }
  void start_fragment() {
    url_.has_fragment = true;
    state_ = State::fragment;
  }
  void copy_base_authority();
  void copy_base_query();
  void shorten_path();
  void close_path_segment(int c);

  std::string_view input_;
  std::ptrdiff_t size_;
  const Url* base_;
  SchemeType base_type_;
  UrlRecord& url_;
  State state_ = State::scheme_start;
  std::ptrdiff_t pointer_ = 0;
  // The buffer of the authority, host, port and file host states is always a
  // run of the input: [buffer_start_, pointer_).
  std::ptrdiff_t buffer_start_ = 0;
  // The path state's buffer is written straight into url_.path after a "/".
  bool segment_open_ = false;
  std::size_t segment_start_ = 0;
};

Result<void> BasicParser::run() {
  for (pointer_ = 0;; ++pointer_) {
    const int c = at(pointer_);
    switch (state_) {
      case State::scheme_start:
        scheme_start_state(c);
        break;
      case State::scheme:
        scheme_state(c);
        break;
      case State::no_scheme:
        if (auto step = no_scheme_state(c); !step) return step;
        break;
      case State::special_relative_or_authority:
        special_relative_or_authority_state(c);
        break;
      case State::path_or_authority:
        path_or_authority_state(c);
        break;
      case State::relative:
        relative_state(c);
        break;
      case State::relative_slash:
        relative_slash_state(c);
        break;
      case State::special_authority_slashes:
        special_authority_slashes_state(c);
        break;
      case State::special_authority_ignore_slashes:
        special_authority_ignore_slashes_state(c);
        break;
      case State::authority:
        if (auto step = authority_state(c); !step) return step;
        break;
      case State::host:
        if (auto step = host_state(c); !step) return step;
        break;
      case State::port:
        if (auto step = port_state(c); !step) return step;
        break;
      case State::file:
        file_state(c);
        break;
      case State::file_slash:
        file_slash_state(c);
        break;
      case State::file_host:
        if (auto step = file_host_state(c); !step) return step;
        break;
      case State::path_start:
        path_start_state(c);
        break;
      case State::path:
        path_state(c);
        break;
      case State::opaque_path:
        opaque_path_state(c);
        break;
      case State::query:
        query_state(c);
        break;
      case State::fragment:
        fragment_state(c);
        break;
    }
    if (pointer_ >= size_) break;
  }
  return {};
}

// https://url.spec.whatwg.org/#scheme-start-state
void BasicParser::scheme_start_state(int c) {
  if (is_ascii_alpha(c)) {
    state_ = State::scheme;
  } else {
    state_ = State::no_scheme;
    --pointer_;
  }
}

// https://url.spec.whatwg.org/#scheme-state
void BasicParser::scheme_state(int c) {
  // Read the rest of the scheme's characters in one go.
  while (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') c = at(++pointer_);
  if (c != ':') {
    // Not a scheme after all: start over, reading the input as relative.
    state_ = State::no_scheme;
    pointer_ = -1;
    return;
  }
  url_.scheme.assign(input_from(0, pointer_));
  for (char& ch : url_.scheme) ch = to_ascii_lower(ch);
  url_.type = scheme_type(url_.scheme);
  if (url_.type == SchemeType::file) {
    state_ = State::file;
  } else if (special() && base_ != nullptr && base_type_ == url_.type) {
    state_ = State::special_relative_or_authority;
  } else if (special()) {
    state_ = State::special_authority_slashes;
  } else if (at(pointer_ + 1) == '/') {
    state_ = State::path_or_authority;
    ++pointer_;
  } else {
    url_.has_opaque_path = true;
    state_ = State::opaque_path;
  }
}

// https://url.spec.whatwg.org/#no-scheme-state
Result<void> BasicParser::no_scheme_state(int c) {
  if (base_ == nullptr || (base_->has_opaque_path() && c != '#')) {
    return fail(std::string(reason::kMissingSchemeNonRelative));
  }
  if (base_->has_opaque_path()) {
    url_.scheme.assign(base_->scheme());
    url_.type = base_type_;
    url_.path.assign(base_->pathname());
    url_.has_opaque_path = true;
    copy_base_query();
    start_fragment();
  } else if (base_type_ != SchemeType::file) {
    state_ = State::relative;
    --pointer_;
  } else {
    state_ = State::file;
    --pointer_;
  }
  return {};
}

// https://url.spec.whatwg.org/#special-relative-or-authority-state
void BasicParser::special_relative_or_authority_state(int c) {
  if (c == '/' && at(pointer_ + 1) == '/') {
    state_ = State::special_authority_ignore_slashes;
    ++pointer_;
  } else {
    state_ = State::relative;
    --pointer_;
  }
}

// https://url.spec.whatwg.org/#path-or-authority-state
void BasicParser::path_or_authority_state(int c) {
  if (c == '/') {
    enter_authority();
  } else {
    state_ = State::path;
    --pointer_;
  }
}

// https://url.spec.whatwg.org/#relative-state
void BasicParser::relative_state(int c) {
  url_.scheme.assign(base_->scheme());
  url_.type = base_type_;
  if (c == '/' || is_special_backslash(c)) {
    state_ = State::relative_slash;
    return;
  }
  copy_base_authority();
  url_.path.assign(base_->pathname());
  copy_base_query();
  if (c == '?') {
    url_.query.clear();
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    url_.has_query = false;
    url_.query.clear();
    shorten_path();
    state_ = State::path;
    --pointer_;
  }
}

// https://url.spec.whatwg.org/#relative-slash-state
void BasicParser::relative_slash_state(int c) {
  if (special() && (c == '/' || c == '\\')) {
    state_ = State::special_authority_ignore_slashes;
  } else if (c == '/') {
    enter_authority();
  } else {
    copy_base_authority();
    state_ = State::path;
    --pointer_;
  }
}

// https://url.spec.whatwg.org/#special-authority-slashes-state
void BasicParser::special_authority_slashes_state(int c) {
  state_ = State::special_authority_ignore_slashes;
  if (c == '/' && at(pointer_ + 1) == '/') {
    ++pointer_;
  } else {
    --pointer_;
  }
}

// https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
void BasicParser::special_authority_ignore_slashes_state(int c) {
  if (c != '/' && c != '\\') {
    --pointer_;
    enter_authority();
  }
}

// https://url.spec.whatwg.org/#authority-state
// The authority state reads the whole authority at once: it ends at the first
// "/", "?", "#" (or "\" for special URLs), and the user info runs up to its
// last "@". Percent-encoding that run with the userinfo set and splitting it at
// its first ":" gives what the state's "@" steps (with their "%40") give.
Result<void> BasicParser::authority_state(int /*c*/) {
  std::ptrdiff_t end = pointer_;
  std::ptrdiff_t last_at = -1;
  for (; end < size_; ++end) {
    const char ch = input_[static_cast<std::size_t>(end)];
    if (ch == '@') {
      last_at = end;
    } else if (ch == '/' || ch == '?' || ch == '#' || (ch == '\\' && special())) {
      break;
    }
  }
  buffer_start_ = pointer_;
  if (last_at >= 0) {
    const std::string_view userinfo = input_from(pointer_, last_at);
    const std::size_t colon = userinfo.find(':');
    append_percent_encoded(url_.username, userinfo.substr(0, colon), EncodeSet::userinfo);
    if (colon != std::string_view::npos) {
      append_percent_encoded(url_.password, userinfo.substr(colon + 1), EncodeSet::userinfo);
    }
    if (last_at + 1 == end) return fail(std::string(reason::kHostMissing));
    buffer_start_ = last_at + 1;
  }
  pointer_ = buffer_start_ - 1;
  state_ = State::host;
  return {};
}

// https://url.spec.whatwg.org/#host-state
// The host state likewise finds the end of the host first: a ":" outside
// brackets, or the end of the authority.
Result<void> BasicParser::host_state(int c) {
  bool inside_brackets = false;
  while (!(c == ':' && !inside_brackets) && !ends_authority_part(c)) {
    if (c == '[') inside_brackets = true;
    if (c == ']') inside_brackets = false;
    c = at(++pointer_);
  }
  const std::string_view buffer = input_from(buffer_start_, pointer_);
  if (c == ':') {
    if (buffer.empty()) return fail(std::string(reason::kHostMissing));
    if (auto host = parse_host(buffer, !special(), url_.host); !host) return host;
    url_.has_host = true;
    state_ = State::port;
    buffer_start_ = pointer_ + 1;
    return {};
  }
  --pointer_;
  if (special() && buffer.empty()) return fail(std::string(reason::kHostMissing));
  if (auto host = parse_host(buffer, !special(), url_.host); !host) return host;
  url_.has_host = true;
  state_ = State::path_start;
  return {};
}

// https://url.spec.whatwg.org/#port-state
Result<void> BasicParser::port_state(int c) {
  while (is_ascii_digit(c)) c = at(++pointer_);
  if (!ends_authority_part(c)) return fail(std::string(reason::kPortInvalid));
  const std::string_view digits = input_from(buffer_start_, pointer_);
  if (!digits.empty()) {
    std::uint32_t port = 0;
    for (const char digit : digits) {
      port = port * 10 + static_cast<std::uint32_t>(digit - '0');
      if (port > 65535) return fail(std::string(reason::kPortOutOfRange));
    }
    if (default_port(url_.type) == port) {
      url_.port.reset();
    } else {
      url_.port = static_cast<std::uint16_t>(port);
    }
  }
  state_ = State::path_start;
  --pointer_;
  return {};
}

// https://url.spec.whatwg.org/#file-state
void BasicParser::file_state(int c) {
  url_.scheme.assign("file");
  url_.type = SchemeType::file;
  url_.host.clear();
  url_.has_host = true;
  if (c == '/' || c == '\\') {
    state_ = State::file_slash;
  } else if (base_ != nullptr && base_type_ == SchemeType::file) {
    url_.host.assign(base_->hostname());
    url_.path.assign(base_->pathname());
    copy_base_query();
    if (c == '?') {
      url_.query.clear();
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != kEof) {
      url_.has_query = false;
      url_.query.clear();
      if (!starts_with_windows_drive_letter(input_.substr(static_cast<std::size_t>(pointer_)))) {
        shorten_path();
      } else {
        url_.path.clear();
      }
      state_ = State::path;
      --pointer_;
    }
  } else {
    state_ = State::path;
    --pointer_;
  }
}

// https://url.spec.whatwg.org/#file-slash-state
void BasicParser::file_slash_state(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::file_host;
    buffer_start_ = pointer_ + 1;
    return;
  }
  if (base_ != nullptr && base_type_ == SchemeType::file) {
    url_.host.assign(base_->hostname());
    if (!starts_with_windows_drive_letter(input_.substr(static_cast<std::size_t>(pointer_)))) {
      const std::string_view base_path = base_->pathname();
      const std::string_view first_segment =
          base_path.empty() ? base_path : base_path.substr(1, base_path.find('/', 1) - 1);
      if (is_normalized_windows_drive_letter(first_segment)) {
        url_.path.push_back('/');
        url_.path.append(first_segment);
      }
    }
  }
  state_ = State::path;
  --pointer_;
}

// https://url.spec.whatwg.org/#file-host-state
Result<void> BasicParser::file_host_state(int c) {
  if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) return {};
  const std::string_view buffer = input_from(buffer_start_, pointer_);
  --pointer_;
  if (is_windows_drive_letter(buffer)) {
    // A drive letter where the host would be is the path's first segment
    // (https://url.spec.whatwg.org/#file-host-state, the quirk).
    segment_start_ = url_.path.size();
    url_.path.push_back('/');
    url_.path.append(buffer);
    segment_open_ = true;
    state_ = State::path;
    return {};
  }
  url_.host.clear();
  if (!buffer.empty()) {
    if (auto host = parse_host(buffer, false, url_.host); !host) return host;
    if (url_.host == "localhost") url_.host.clear();
  }
  url_.has_host = true;
  state_ = State::path_start;
  return {};
}

// https://url.spec.whatwg.org/#path-start-state
void BasicParser::path_start_state(int c) {
  if (special()) {
    state_ = State::path;
    if (c != '/' && c != '\\') --pointer_;
  } else if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    state_ = State::path;
    if (c != '/') --pointer_;
  }
}

// https://url.spec.whatwg.org/#path-state
void BasicParser::path_state(int c) {
  if (!segment_open_) {
    segment_start_ = url_.path.size();
    url_.path.push_back('/');
    segment_open_ = true;
  }
  if (c == kEof || c == '/' || c == '?' || c == '#' || is_special_backslash(c)) {
    close_path_segment(c);
    return;
  }
  // Encode the rest of the segment in one go.
  std::ptrdiff_t end = pointer_ + 1;
  for (; end < size_; ++end) {
    const char next = input_[static_cast<std::size_t>(end)];
    if (next == '/' || next == '?' || next == '#' || (next == '\\' && special())) break;
  }
  append_percent_encoded(url_.path, input_from(pointer_, end), EncodeSet::path);
  pointer_ = end - 1;
}

void BasicParser::close_path_segment(int c) {
  const bool slash = c == '/' || is_special_backslash(c);
  const std::string_view segment = std::string_view(url_.path).substr(segment_start_ + 1);
  if (is_double_dot_segment(segment)) {
    url_.path.resize(segment_start_);
    shorten_path();
    if (!slash) url_.path.push_back('/');
  } else if (is_single_dot_segment(segment)) {
    url_.path.resize(segment_start_);
    if (!slash) url_.path.push_back('/');
  } else if (url_.type == SchemeType::file && segment_start_ == 0 &&
             is_windows_drive_letter(segment)) {
    url_.path[2] = ':';
  }
  segment_open_ = false;
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  }
}

// https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
void BasicParser::opaque_path_state(int c) {
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c == ' ') {
    // A space right before the query or fragment is escaped so that it is
    // not lost as trailing whitespace when the URL is parsed again.
    const int next = at(pointer_ + 1);
    url_.path.append(next == '?' || next == '#' ? "%20" : " ");
  } else if (c != kEof) {
    std::ptrdiff_t end = pointer_ + 1;
    for (; end < size_; ++end) {
      const char next = input_[static_cast<std::size_t>(end)];
      if (next == '?' || next == '#' || next == ' ') break;
    }
    append_percent_encoded(url_.path, input_from(pointer_, end), EncodeSet::c0_control);
    pointer_ = end - 1;
  }
}

// https://url.spec.whatwg.org/#query-state
void BasicParser::query_state(int c) {
  if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    const std::size_t hash = input_.find('#', static_cast<std::size_t>(pointer_));
    const std::ptrdiff_t end =
        hash == std::string_view::npos ? size_ : static_cast<std::ptrdiff_t>(hash);
    append_percent_encoded(url_.query, input_from(pointer_, end),
                           special() ? EncodeSet::special_query : EncodeSet::query);
    pointer_ = end - 1;
  }
}

// https://url.spec.whatwg.org/#fragment-state
void BasicParser::fragment_state(int c) {
  if (c == kEof) return;
  append_percent_encoded(url_.fragment, input_from(pointer_, size_), EncodeSet::fragment);
  pointer_ = size_ - 1;
}

void BasicParser::copy_base_authority() {
  url_.username.assign(base_->username());
  url_.password.assign(base_->password());
  url_.host.assign(base_->hostname());
  url_.has_host = base_->has_host();
  url_.port = base_->port_number();
}

void BasicParser::copy_base_query() {
  const auto query = base_->query();
  url_.has_query = query.has_value();
  url_.query.assign(query.value_or(std::string_view{}));
}

// https://url.spec.whatwg.org/#shorten-a-urls-path
void BasicParser::shorten_path() {
  std::string& path = url_.path;
  const std::size_t last = path.rfind('/');
  if (last == std::string::npos) return;
  if (url_.type == SchemeType::file && last == 0 &&
      is_normalized_windows_drive_letter(std::string_view(path).substr(1))) {
    return;
  }
  path.resize(last);
}

}  // namespace

Result<void> run_basic_parser(std::string_view input, const Url* base, UrlRecord& url) {
  return BasicParser(input, base, url).run();
}

}  // namespace pellucora::url::detail
