#include "platform/windows/webview2/environment_options.h"

#include <objbase.h>

#include <atomic>
#include <cstring>
#include <utility>

#include "platform/windows/webview2/runtime_version.h"
#include "platform/windows/wide_text.h"

namespace pellucora::platform::windows::webview2 {
namespace {

// A copy the caller frees with CoTaskMemFree, as the interface's getters promise.
HRESULT copy_out(const std::wstring& text, LPWSTR* value) {
  if (value == nullptr) return E_POINTER;
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*value == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*value, text.c_str(), bytes);
  return S_OK;
}

std::wstring copy_in(LPCWSTR value) { return value == nullptr ? std::wstring() : value; }

// The interface has no virtual destructor, as no COM interface does: the object ends in its own
// Release, never through delete on an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions {
 public:
  explicit EnvironmentOptions(std::wstring additional_browser_arguments)
      : additional_browser_arguments_(std::move(additional_browser_arguments)),
        target_compatible_browser_version_(to_wide(to_text(kMinimumRuntimeVersion))) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(requested, IID_IUnknown) ||
        IsEqualIID(requested, ICoreWebView2EnvironmentOptions::iid)) {
      *object = static_cast<ICoreWebView2EnvironmentOptions*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy_out(additional_browser_arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    additional_browser_arguments_ = copy_in(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return copy_out(language_, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = copy_in(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(target_compatible_browser_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    target_compatible_browser_version_ = copy_in(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = allow_single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    allow_single_sign_on_ = allow;
    return S_OK;
  }

 private:
  // Only Release ends the object.
  ~EnvironmentOptions() = default;

  std::wstring additional_browser_arguments_;
  std::wstring language_;
  std::wstring target_compatible_browser_version_;
  BOOL allow_single_sign_on_ = FALSE;
  std::atomic<ULONG> references_{1};
};
#pragma GCC diagnostic pop

}  // namespace

Microsoft::WRL::ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    std::wstring additional_browser_arguments) {
  Microsoft::WRL::ComPtr<ICoreWebView2EnvironmentOptions> options;
  options.Attach(new EnvironmentOptions(std::move(additional_browser_arguments)));
  return options;
}

}  // namespace pellucora::platform::windows::webview2
