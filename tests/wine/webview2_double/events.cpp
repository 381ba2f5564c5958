#include "events.h"

#include "engine_loop.h"

namespace pellucora::platform::windows::webview2::test_double {
namespace {

class Deferral final : public ComObject<ICoreWebView2Deferral> {
 public:
  explicit Deferral(std::shared_ptr<EventCompletion> completion)
      : completion_(std::move(completion)) {}

  HRESULT STDMETHODCALLTYPE Complete() override {
    if (completion_ == nullptr) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    completion_->release();
    completion_ = nullptr;
    return S_OK;
  }

 private:
  std::shared_ptr<EventCompletion> completion_;
};

}  // namespace

std::int64_t next_token() {
  static std::int64_t last = 0;
  return ++last;
}

void EventCompletion::release() {
  if (--holds_ == 0) post(std::move(finish_));
}

HRESULT EventCompletion::defer(ICoreWebView2Deferral** deferral) {
  if (deferral == nullptr) return E_POINTER;
  ++holds_;
  *deferral = make<Deferral>(shared_from_this()).Detach();
  return S_OK;
}

}  // namespace pellucora::platform::windows::webview2::test_double
