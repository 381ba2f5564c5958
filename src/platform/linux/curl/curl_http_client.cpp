#include "platform/linux/curl/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <string_view>

#include "base/ascii.h"
#include "base/handle.h"
#include "platform/linux/curl/body_buffer.h"

namespace pellucora::platform::linux_os {
namespace {

constexpr long kMaxRedirects = 10;
// As the curl command-line tool receives.
constexpr long kReceiveBufferSize = 100 * 1024;
// An announced length up to this size is reserved at once; longer bodies grow as they arrive.
constexpr curl_off_t kLargestReservedBody = curl_off_t{1} << 30;
using CurlHandle = Handle<CURL*, curl_easy_cleanup>;
using HeaderList = Handle<curl_slist*, curl_slist_free_all>;

Result<void> init_curl_once() {
  static std::once_flag once;
  static CURLcode code = CURLE_OK;
  std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (code != CURLE_OK) return fail(curl_easy_strerror(code));
  return {};
}

using shell::is_success;

// What one transfer has seen so far.
struct Transfer {
  CURL* handle = nullptr;
  long status = 0;
  bool final_headers_done = false;  // the status of the answer we keep is known
  bool location_seen = false;
  bool body_skipped = false;
  bool out_of_memory = false;
  bool too_large = false;  // the body was announced or received beyond the limit
  std::size_t largest_size = std::numeric_limits<std::size_t>::max();
  std::size_t expected_size = 0;  // the announced length of the body we keep, 0 when unknown
  std::string body;
};

std::size_t as_size(std::uint64_t bytes) {
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(bytes, std::numeric_limits<std::size_t>::max()));
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    transfer->final_headers_done = false;
    transfer->location_seen = false;
  } else if (starts_with_ignoring_ascii_case(line, "location:")) {
    transfer->location_seen = true;
  } else if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &code);
    bool interim = code < 200;
    bool followed = code >= 300 && code <= 399 && transfer->location_seen;
    if (!interim && !followed) {
      transfer->status = code;
      transfer->final_headers_done = true;
      // A successful body announced beyond the limit is refused before any of it is read.
      curl_off_t length = -1;
      curl_easy_getinfo(transfer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (is_success(code) && length > 0 &&
          static_cast<std::uint64_t>(length) > transfer->largest_size) {
        transfer->too_large = true;
        return 0;
      }
    }
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  if (!transfer->final_headers_done) {
    curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &transfer->status);
    transfer->final_headers_done = true;
  }
  // Only a successful answer's body is used; stop receiving any other.
  if (!is_success(transfer->status)) {
    transfer->body_skipped = true;
    return 0;
  }
  if (transfer->body.empty()) {
    curl_off_t length = -1;
    curl_easy_getinfo(transfer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0 && length <= kLargestReservedBody) {
      transfer->expected_size = static_cast<std::size_t>(length);
    }
  }
  if (size * count > transfer->largest_size - transfer->body.size()) {
    transfer->too_large = true;
    return 0;
  }
  try {
    append_to_body(transfer->body, std::string_view(data, size * count), transfer->expected_size,
                   transfer->largest_size);
  } catch (const std::bad_alloc&) {
    // Nothing may be thrown through libcurl; ending the transfer reports it instead.
    transfer->out_of_memory = true;
    return 0;
  }
  return size * count;
}

class CurlHttpClient final : public shell::HttpClient {
 public:
  CurlHttpClient(CurlHandle handle, shell::HttpClientSettings settings)
      : handle_(std::move(handle)), settings_(std::move(settings)) {}

  Result<shell::HttpResponse> get(const std::string& url, const shell::Headers& headers,
                                  const shell::BodyLimit& limit) override {
    CURL* curl = handle_.get();
    curl_easy_reset(curl);

    HeaderList header_list;
    for (const auto& [name, value] : headers) {
      std::string line = name + ": " + value;
      curl_slist* appended = curl_slist_append(header_list.get(), line.c_str());
      if (appended == nullptr) return fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
      header_list.release();
      header_list.reset(appended);
    }

    Transfer transfer;
    transfer.handle = curl;
    transfer.largest_size = as_size(limit.bytes);
    char error_buffer[CURL_ERROR_SIZE] = {};
    if (auto set = configure(curl, url, header_list.get(), transfer, error_buffer);
        !set) {
      return fail(set.error().message);
    }

    CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.body_skipped)) {
      if (!transfer.final_headers_done) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.status);
      }
      return shell::HttpResponse{transfer.status, std::move(transfer.body)};
    }
    if (transfer.too_large) return shell::HttpResponse{transfer.status, fail(limit.message)};
    if (transfer.out_of_memory) code = CURLE_OUT_OF_MEMORY;
    std::string message = transfer.out_of_memory || error_buffer[0] == '\0'
                              ? curl_easy_strerror(code)
                              : error_buffer;
    if (transfer.final_headers_done) return shell::HttpResponse{transfer.status, fail(message)};
    return fail(message);
  }

 private:
  Result<void> configure(CURL* curl, const std::string& url, curl_slist* header_list,
                         Transfer& transfer, char* error_buffer) {
    CURLcode code = CURLE_OK;
    auto set = [&code, curl](CURLoption option, auto value) {
      if (code == CURLE_OK) code = curl_easy_setopt(curl, option, value);
    };
    set(CURLOPT_ERRORBUFFER, error_buffer);
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_USERAGENT, settings_.user_agent.c_str());
    set(CURLOPT_HTTPHEADER, header_list);
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_HEADERFUNCTION, on_header);
    set(CURLOPT_HEADERDATA, &transfer);
    set(CURLOPT_WRITEFUNCTION, on_body);
    set(CURLOPT_WRITEDATA, &transfer);
    set(CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    set(CURLOPT_SSL_VERIFYPEER, settings_.accept_invalid_certs ? 0L : 1L);
    set(CURLOPT_SSL_VERIFYHOST, settings_.accept_invalid_hostnames ? 0L : 2L);
    // libcurl uses the CA bundle path fixed at its build; the OpenSSL variables that override
    // the system trust store are honoured here as OpenSSL itself would.
    if (const char* file = std::getenv("SSL_CERT_FILE"); file != nullptr && *file != '\0') {
      set(CURLOPT_CAINFO, file);
    }
    if (const char* dir = std::getenv("SSL_CERT_DIR"); dir != nullptr && *dir != '\0') {
      set(CURLOPT_CAPATH, dir);
    }
    if (code != CURLE_OK) return fail(curl_easy_strerror(code));
    return {};
  }

  CurlHandle handle_;
  shell::HttpClientSettings settings_;
};

}  // namespace

Result<std::unique_ptr<shell::HttpClient>> make_curl_http_client(
    const shell::HttpClientSettings& settings) {
  if (auto init = init_curl_once(); !init) return fail(init.error().message);
  CurlHandle handle(curl_easy_init());
  if (!handle) return fail("the HTTP client could not be created");
  return std::unique_ptr<shell::HttpClient>(new CurlHttpClient(std::move(handle), settings));
}

}  // namespace pellucora::platform::linux_os
