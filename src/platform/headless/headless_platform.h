#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform.h"

namespace pellucora::platform::headless {

// A window that exists only in memory and records what is done to it.
class HeadlessWindow final : public shell::PlatformWindow {
 public:
  HeadlessWindow(shell::WindowOptions options, shell::WindowEvents events);

  void show() override;
  void focus() override;
  Result<void> evaluate_script(const std::string& script) override;
  std::string current_url() const override { return url_; }
  void close() override;
  shell::WindowDescription describe() const override;
  void toggle_maximize() override { maximized_ = !maximized_; }
  void toggle_devtools() override { actions_.emplace_back("devtools"); }
  std::optional<shell::Monitor> current_monitor() const override { return headless_monitor(); }
  static shell::Monitor headless_monitor() { return {"headless", {1920, 1080}, {0, 0}, 1}; }

  // Posts a bridge message from the page as it is now; returns the promise's
  // outcome once settled (the commands of this program settle at once).
  std::optional<Result<nlohmann::json>> call_from_page(std::string_view message);

  // Offers a top-level navigation to the window as the engine would; returns
  // whether it proceeded (and, if so, the window now shows `target`).
  bool navigate(const std::string& target);
  // The page asks for a new window showing `target`, as window.open does; returns the window
  // that took the request, or null.
  HeadlessWindow* open_from_page(const std::string& target);
  // The window whose page asked for this one, or null.
  const HeadlessWindow* opener() const { return opener_; }

  const shell::WindowOptions& options() const { return options_; }
  bool closed() const { return closed_; }
  // "show", "focus" and "eval:<script>" in the order they happened.
  const std::vector<std::string>& actions() const { return actions_; }
  std::vector<std::string> evaluated_scripts() const;
  // Every navigation offered, in order, with the decision taken.
  const std::vector<std::pair<std::string, bool>>& navigations() const { return navigations_; }
  // Makes later evaluations fail with `message` (empty: succeed again).
  void fail_evaluations_with(std::string message) { evaluation_error_ = std::move(message); }

 private:
  friend class HeadlessPlatform;
  shell::WindowOptions options_;
  shell::WindowEvents events_;
  const HeadlessWindow* opener_ = nullptr;
  std::string url_;
  bool closed_ = false;
  std::string evaluation_error_;
  bool maximized_ = false;
  std::vector<std::string> actions_;
  std::vector<std::pair<std::string, bool>> navigations_;
};

// The platform interface in memory, for tests: no display, no engine. It is its own desktop.
class HeadlessPlatform final : public shell::Platform, public shell::Desktop {
 public:
  Result<shell::Desktop*> open_desktop(const shell::Config& config) override;
  // Clients from the factory set with `serve_http_with`; without one, every request fails.
  Result<std::unique_ptr<shell::HttpClient>> make_http_client(
      const shell::HttpClientSettings& settings) override;
  void serve_http_with(shell::HttpClientFactory factory) { http_ = std::move(factory); }
  // Archives opened with the reader set with `read_zip_with`; without one, opening fails.
  Result<std::unique_ptr<shell::ZipArchive>> open_zip(std::string_view bytes) override;
  void read_zip_with(shell::ZipOpener opener) { zip_ = std::move(opener); }
  Result<std::shared_ptr<shell::PlatformWindow>> create_window(
      const shell::WindowOptions& options, shell::WindowEvents events,
      shell::PlatformWindow* opener = nullptr) override;
  // Runs `on_ready`, then every queued main-thread task, and returns when the
  // loop was asked to quit or nothing is left to do.
  void run(std::function<void()> on_ready) override;
  void quit() override;
  void post_to_main(std::function<void()> task) override;
  Result<void> open_with_default_handler(const std::string& uri) override;
  // Records the installer and answers like the default handler does.
  Result<void> start_installer(const std::filesystem::path& package, const std::string& program,
                               const std::string& parameters) override;
  // Records the dialog and answers at once with the configured answer.
  void show_message_dialog(const shell::MessageDialog& dialog,
                           std::function<void(std::string)> on_answer) override {
    dialogs_.push_back(dialog);
    on_answer(dialog_answer_);
  }
  const std::vector<shell::MessageDialog>& dialogs() const { return dialogs_; }
  void answer_dialogs_with(std::string answer) { dialog_answer_ = std::move(answer); }

  std::vector<shell::Monitor> monitors() const override {
    return {HeadlessWindow::headless_monitor()};
  }
  std::optional<shell::Monitor> primary_monitor() const override {
    return HeadlessWindow::headless_monitor();
  }
  shell::Point cursor_position() const override { return {}; }

  shell::LocalContentOrigin local_content_origin() const override {
    return {"pellucora-local", "localhost", {}};
  }
  // Copies in one test process see each other through a shared registry.
  std::unique_ptr<shell::InstanceClaim> claim_single_instance(
      const std::string& app_id,
      std::function<void(const shell::HandoffMessage&)> receiver) override;
  void send_to_running_instance(const std::string& app_id,
                                const shell::HandoffMessage& message) override;
  std::vector<std::string> launch_arguments() const override { return launch_arguments_; }
  Result<std::filesystem::path> executable_path() const override { return executable_path_; }
  std::uint64_t physical_memory() const override { return physical_memory_; }
  void set_physical_memory(std::uint64_t bytes) { physical_memory_ = bytes; }

  void set_launch_arguments(std::vector<std::string> arguments) {
    launch_arguments_ = std::move(arguments);
  }
  void set_executable_path(std::filesystem::path path) { executable_path_ = std::move(path); }

  // Runs the queued main-thread tasks now.
  void drain();

  // How many times the desktop was opened (a later launch never opens it).
  int desktop_open_count() const { return desktop_open_count_; }
  bool quit_requested() const { return quit_requested_; }
  // Windows in creation order; a closed window stays listed.
  HeadlessWindow* window(const std::string& label) const;
  std::size_t window_count() const { return windows_.size(); }
  void fail_window_creation_with(std::string message) { creation_error_ = std::move(message); }

  // Messages this copy sent to a running copy, in order.
  const std::vector<shell::HandoffMessage>& sent_handoffs() const { return sent_handoffs_; }

  // URIs handed to the default handler, and installer packages (as "installer:<path>"), in
  // order.
  const std::vector<std::string>& opened_uris() const { return opened_uris_; }
  // Makes the default handler refuse with `message` (empty: accept again).
  void refuse_openings_with(std::string message) { opening_error_ = std::move(message); }

 private:
  int desktop_open_count_ = 0;
  shell::HttpClientFactory http_;
  shell::ZipOpener zip_;
  bool quit_requested_ = false;
  std::string creation_error_;
  std::string opening_error_;
  std::vector<std::shared_ptr<HeadlessWindow>> windows_;
  std::vector<std::string> opened_uris_;
  std::vector<shell::HandoffMessage> sent_handoffs_;
  std::vector<shell::MessageDialog> dialogs_;
  std::string dialog_answer_ = "Ok";
  std::vector<std::string> launch_arguments_{"/opt/pellucora/pellucora-core"};
  std::filesystem::path executable_path_{"/opt/pellucora/pellucora-core"};
  std::uint64_t physical_memory_ = std::uint64_t{8} << 30;
  std::mutex queue_mutex_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace pellucora::platform::headless
