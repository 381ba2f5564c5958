#include "platform/windows/winhttp/winhttp_error.h"

#include <windows.h>
#include <winhttp.h>

#include <string_view>

#include "platform/windows/windows_error.h"

namespace pellucora::platform::windows {
namespace {

// For a winhttp.dll without its message table (Wine's): the errors a GET request meets.
std::string_view own_text(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
      return "The operation timed out";
    case ERROR_WINHTTP_INTERNAL_ERROR:
      return "An internal error occurred";
    case ERROR_WINHTTP_INVALID_URL:
      return "The URL is invalid";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return "The URL's scheme is not http or https";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "The server name could not be resolved";
    case ERROR_WINHTTP_OPERATION_CANCELLED:
      return "The operation was cancelled";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "The connection to the server could not be made";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "The connection with the server ended abnormally";
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
      return "The server's certificate has expired or is not valid yet";
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      return "The server's certificate is for another host name";
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      return "The server asks for a client certificate";
    case ERROR_WINHTTP_SECURE_INVALID_CA:
      return "The server's certificate comes from an authority that is not trusted";
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
      return "The revocation of the server's certificate could not be checked";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "The server's answer could not be read";
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return "Too many redirects, or a redirect to a scheme other than http or https";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return "The secure channel could not be set up";
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
      return "The server's certificate is invalid";
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      return "The server's certificate has been revoked";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "The server's certificate could not be verified";
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
      return "The server's certificate is not meant for a server";
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW:
      return "The server's headers are too long";
    default:
      return {};
  }
}

}  // namespace

std::string winhttp_error_message(unsigned long code) {
  HMODULE winhttp = GetModuleHandleW(L"winhttp.dll");
  std::string text = winhttp == nullptr ? std::string() : message_table_text(code, winhttp);
  if (text.empty()) text = own_text(code);
  if (text.empty()) return windows_error_message(code);
  return text + " (os error " + std::to_string(code) + ")";
}

std::string last_winhttp_error_message() { return winhttp_error_message(GetLastError()); }

}  // namespace pellucora::platform::windows
