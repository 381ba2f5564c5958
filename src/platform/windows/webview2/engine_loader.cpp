#include "platform/windows/webview2/engine_loader.h"

#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/windows/process_info.h"
#include "platform/windows/webview2/com.h"
#include "platform/windows/webview2/environment_options.h"
#include "platform/windows/webview2/runtime_locator.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"

namespace pellucora::platform::windows::webview2 {
namespace {

namespace fs = std::filesystem;

using Microsoft::WRL::ComPtr;
using CompletedHandler = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

constexpr const wchar_t* kMicrosoftLoaderName = L"WebView2Loader.dll";
constexpr const char* kMicrosoftLoaderExport = "CreateCoreWebView2EnvironmentWithOptions";
constexpr const char* kRuntimeExport = "CreateWebViewEnvironmentWithOptionsInternal";
// The runtime's creation call is told what kind of runtime it is being started as: 0, installed.
constexpr int kInstalledRuntime = 0;

std::unexpected<EngineFailure> runtime_missing(std::string message) {
  return std::unexpected(EngineFailure{EngineFailure::runtime_missing, std::move(message)});
}

std::unexpected<EngineFailure> refused(std::string message) {
  return std::unexpected(EngineFailure{EngineFailure::other, std::move(message)});
}

std::string text_of(const fs::path& path) { return to_utf8(path.native()); }

// The program's folder; empty when it cannot be told (nothing is then found beside it).
fs::path program_folder() {
  Result<fs::path> program = read_executable_path();
  return program ? program->parent_path() : fs::path();
}

// Unset and empty are the same here, as they are to Microsoft's loader.
std::optional<std::wstring> environment_variable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size <= 1) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return value;
}

// FARPROC has a type of its own; void (*)() is the one every function pointer converts through.
template <class Function>
Function exported(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

ComPtr<CompletedHandler> completed_handler(EnvironmentReady on_ready) {
  return make_handler<CompletedHandler>(
      [on_ready = std::move(on_ready)](HRESULT result, ICoreWebView2Environment* environment) {
        on_ready(result, ComPtr<ICoreWebView2Environment>(environment));
        return S_OK;
      });
}

LPCWSTR folder_or_null(const fs::path& folder) { return folder.empty() ? nullptr : folder.c_str(); }

std::expected<void, EngineFailure> start_through_microsoft_loader(const fs::path& library,
                                                                  const EngineRequest& request,
                                                                  EnvironmentReady on_ready) {
  const HMODULE module = LoadLibraryW(library.c_str());
  if (module == nullptr) {
    return refused("Could not load " + text_of(library) + ": " + last_windows_error_message());
  }
  const auto create = exported<CreateEnvironmentWithOptions>(module, kMicrosoftLoaderExport);
  if (create == nullptr) {
    return refused(text_of(library) + " has no " + kMicrosoftLoaderExport +
                   "; it is not a WebView2 loader this program can use");
  }
  const ComPtr<ICoreWebView2EnvironmentOptions> options =
      make_environment_options(to_wide(request.additional_browser_arguments));
  const ComPtr<CompletedHandler> handler = completed_handler(std::move(on_ready));
  const HRESULT started =
      create(nullptr, folder_or_null(request.user_data_folder), options.Get(), handler.Get());
  if (started == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
    return runtime_missing(text_of(library) + " found no WebView2 runtime");
  }
  if (FAILED(started)) {
    return refused("The WebView2 loader refused to start the engine: " + hresult_message(started));
  }
  return {};
}

// An Edge browser install is not a runtime, and Microsoft's loader refuses one the same way.
bool is_edge_browser_folder(const fs::path& folder) {
  std::wstring text = fs::path(folder).make_preferred().native() + L"\\";
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return text.find(L"\\edge\\application\\") != std::wstring::npos;
}

// The runtime folder to start.
std::expected<fs::path, EngineFailure> choose_runtime(const fs::path& beside_program) {
  // WEBVIEW2_RELEASE_CHANNEL_PREFERENCE only reverses the order in which release channels are
  // searched; the installed runtime is the one channel looked for here, so it changes nothing.
  if (const std::optional<std::wstring> fixed =
          environment_variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER")) {
    const fs::path folder = beside_program / *fixed;
    if (is_edge_browser_folder(folder)) {
      return refused(
          "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names an Edge browser install (" + text_of(folder) +
          "), not a WebView2 runtime: " + hresult_message(HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED)));
    }
    std::error_code error;
    if (!fs::is_regular_file(engine_library_in(folder), error)) {
      return runtime_missing("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names a folder without " +
                             text_of(engine_library_in(folder)));
    }
    return folder;
  }
  if (std::optional<fs::path> installed = find_installed_runtime()) {
    return std::move(*installed);
  }
  return runtime_missing("The WebView2 runtime is not installed");
}

std::expected<void, EngineFailure> start_runtime_directly(const fs::path& beside_program,
                                                          const EngineRequest& request,
                                                          EnvironmentReady on_ready) {
  const std::expected<fs::path, EngineFailure> runtime = choose_runtime(beside_program);
  if (!runtime) return std::unexpected(runtime.error());

  fs::path user_data_folder = request.user_data_folder;
  if (const std::optional<std::wstring> chosen =
          environment_variable(L"WEBVIEW2_USER_DATA_FOLDER")) {
    user_data_folder = *chosen;
  }
  // Relative folders are beside the program, as Microsoft's loader takes them.
  if (!user_data_folder.empty()) user_data_folder = beside_program / user_data_folder;

  std::wstring arguments = to_wide(request.additional_browser_arguments);
  if (const std::optional<std::wstring> more =
          environment_variable(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS")) {
    if (!arguments.empty()) arguments += L' ';
    arguments += *more;
  }

  const fs::path library = engine_library_in(*runtime);
  // The engine library loads the rest of the runtime from its own folder.
  const HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    return refused("Could not load the WebView2 runtime " + text_of(library) + ": " +
                   last_windows_error_message());
  }
  const auto create = exported<CreateEnvironmentInternal>(module, kRuntimeExport);
  if (create == nullptr) {
    return refused(text_of(library) + " has no " + kRuntimeExport +
                   "; it is not a WebView2 runtime this program can use");
  }
  const ComPtr<ICoreWebView2EnvironmentOptions> options =
      make_environment_options(std::move(arguments));
  const ComPtr<CompletedHandler> handler = completed_handler(std::move(on_ready));
  const HRESULT started = create(true, kInstalledRuntime, folder_or_null(user_data_folder),
                                 options.Get(), handler.Get());
  if (FAILED(started)) {
    return refused("The WebView2 runtime " + text_of(*runtime) +
                   " refused to start the engine: " + hresult_message(started));
  }
  return {};
}

}  // namespace

std::expected<void, EngineFailure> start_engine(const EngineRequest& request,
                                                EnvironmentReady on_ready) {
  const fs::path beside_program = program_folder();
  const fs::path microsoft_loader = beside_program / kMicrosoftLoaderName;
  std::error_code error;
  if (fs::is_regular_file(microsoft_loader, error)) {
    return start_through_microsoft_loader(microsoft_loader, request, std::move(on_ready));
  }
  return start_runtime_directly(beside_program, request, std::move(on_ready));
}

}  // namespace pellucora::platform::windows::webview2
