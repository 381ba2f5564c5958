#include "shell/platform.h"

#include <mutex>

#include "platform/linux/local_content.h"
#include "platform/linux/modules.h"
#include "platform/linux/process_info.h"
#include "platform/linux/single_instance.h"

namespace pellucora::platform::linux_os {
namespace {

class LinuxPlatform final : public shell::Platform {
 public:
  std::vector<std::string> launch_arguments() const override { return read_launch_arguments(); }

  Result<std::filesystem::path> executable_path() const override {
    return read_executable_path();
  }

  std::unique_ptr<shell::InstanceClaim> claim_single_instance(
      const std::string& app_id,
      std::function<void(const shell::HandoffMessage&)> receiver) override {
    // Messages arrive from the event loop, so the desktop is open by then.
    return linux_os::claim_single_instance(
        app_id, [this, receiver = std::move(receiver)](const shell::HandoffMessage& message) {
          if (!desktop_) return receiver(message);
          desktop_->act_for_later_launch(message.activation_token, [&] { receiver(message); });
        });
  }

  void send_to_running_instance(const std::string& app_id,
                                const shell::HandoffMessage& message) override {
    shell::HandoffMessage sent = message;
    if (sent.activation_token.empty()) sent.activation_token = activation_token_from_environment();
    linux_os::send_to_running_instance(app_id, sent);
  }

  shell::LocalContentOrigin local_content_origin() const override {
    return {std::string(local_content_scheme), std::string(local_content_host), {}};
  }

  Result<std::unique_ptr<shell::HttpClient>> make_http_client(
      const shell::HttpClientSettings& settings) override {
    // Called from update workers; the module is loaded once.
    std::call_once(http_loaded_, [this] {
      auto executable = read_executable_path();
      http_entry_ = executable ? load_module_entry(*executable, http_module, http_entry)
                               : Result<void*>(std::unexpected(executable.error()));
    });
    if (!http_entry_) return std::unexpected(http_entry_.error());
    std::string error;
    auto* client = reinterpret_cast<HttpEntry>(*http_entry_)(&settings, &error);
    if (client == nullptr) return fail(error);
    return std::unique_ptr<shell::HttpClient>(client);
  }

  Result<shell::Desktop*> open_desktop(const shell::Config& config) override {
    if (desktop_) return desktop_.get();
    auto executable = read_executable_path();
    if (!executable) return std::unexpected(executable.error());
    auto entry = load_module_entry(*executable, desktop_module, desktop_entry);
    if (!entry) return std::unexpected(entry.error());
    auto web_extensions = find_web_extensions(*executable);
    if (!web_extensions) return std::unexpected(web_extensions.error());
    std::string error;
    desktop_.reset(reinterpret_cast<DesktopEntry>(*entry)(&config, &*web_extensions, &error));
    if (!desktop_) return fail(error);
    return desktop_.get();
  }

 private:
  std::once_flag http_loaded_;
  Result<void*> http_entry_ = fail("not loaded");
  std::unique_ptr<shell::Desktop> desktop_;
};

}  // namespace
}  // namespace pellucora::platform::linux_os

namespace pellucora::shell {

std::unique_ptr<Platform> make_native_platform() {
  return std::make_unique<platform::linux_os::LinuxPlatform>();
}

}  // namespace pellucora::shell
