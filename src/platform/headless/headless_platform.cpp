#include "platform/headless/headless_platform.h"

#include <map>

namespace pellucora::platform::headless {
namespace {

using Receiver = std::function<void(const shell::HandoffMessage&)>;

std::map<std::string, Receiver>& running_instances() {
  static std::map<std::string, Receiver> instances;
  return instances;
}

class HeadlessClaim final : public shell::InstanceClaim {
 public:
  explicit HeadlessClaim(std::string app_id) : app_id_(std::move(app_id)) {}
  ~HeadlessClaim() override { running_instances().erase(app_id_); }

 private:
  std::string app_id_;
};

}  // namespace

HeadlessWindow::HeadlessWindow(shell::WindowOptions options, shell::WindowEvents events)
    : options_(std::move(options)), events_(std::move(events)), url_(options_.url) {}

void HeadlessWindow::show() { actions_.emplace_back("show"); }

void HeadlessWindow::focus() { actions_.emplace_back("focus"); }

Result<void> HeadlessWindow::evaluate_script(const std::string& script) {
  if (closed_) return fail("the window has been closed");
  if (!evaluation_error_.empty()) return fail(evaluation_error_);
  actions_.push_back("eval:" + script);
  return {};
}

std::vector<std::string> HeadlessWindow::evaluated_scripts() const {
  std::vector<std::string> scripts;
  for (const std::string& action : actions_) {
    if (action.starts_with("eval:")) scripts.push_back(action.substr(5));
  }
  return scripts;
}

shell::WindowDescription HeadlessWindow::describe() const {
  shell::WindowDescription description;
  description.title = options_.title;
  description.inner_size = options_.inner_size;
  description.outer_size = options_.inner_size;
  description.visible = !closed_;
  description.maximized = maximized_;
  return description;
}

void HeadlessWindow::close() {
  if (closed_) return;
  closed_ = true;
  // The hook and the handlers hold application handles; a closed window lets
  // them go, as a destroyed one would.
  auto on_closed = std::move(events_.on_closed);
  events_ = {};
  options_.navigation_hook = nullptr;
  if (on_closed) on_closed();
}

std::optional<Result<nlohmann::json>> HeadlessWindow::call_from_page(std::string_view message) {
  auto outcome = std::make_shared<std::optional<Result<nlohmann::json>>>();
  if (!events_.on_page_call) return std::nullopt;
  events_.on_page_call(message, url_,
                       [outcome](Result<nlohmann::json> result) { *outcome = std::move(result); });
  return *outcome;
}

bool HeadlessWindow::navigate(const std::string& target) {
  bool proceed = !events_.on_navigation || events_.on_navigation(target);
  navigations_.emplace_back(target, proceed);
  if (proceed) url_ = target;
  return proceed;
}

HeadlessWindow* HeadlessWindow::open_from_page(const std::string& target) {
  if (!events_.on_new_window) return nullptr;
  auto window = events_.on_new_window(target, *this);
  auto* opened = dynamic_cast<HeadlessWindow*>(window.get());
  if (opened && !target.empty()) opened->url_ = target;
  return opened;
}

Result<shell::Desktop*> HeadlessPlatform::open_desktop(const shell::Config&) {
  ++desktop_open_count_;
  return static_cast<shell::Desktop*>(this);
}

Result<std::unique_ptr<shell::HttpClient>> HeadlessPlatform::make_http_client(
    const shell::HttpClientSettings& settings) {
  if (!http_) return fail("there is no network in this test");
  return http_(settings);
}

Result<std::shared_ptr<shell::PlatformWindow>> HeadlessPlatform::create_window(
    const shell::WindowOptions& options, shell::WindowEvents events,
    shell::PlatformWindow* opener) {
  if (!creation_error_.empty()) return fail(creation_error_);
  auto window = std::make_shared<HeadlessWindow>(options, std::move(events));
  window->opener_ = dynamic_cast<const HeadlessWindow*>(opener);
  windows_.push_back(window);
  return std::shared_ptr<shell::PlatformWindow>(window);
}

void HeadlessPlatform::run(std::function<void()> on_ready) {
  quit_requested_ = false;
  on_ready();
  drain();
}

void HeadlessPlatform::quit() { quit_requested_ = true; }

void HeadlessPlatform::post_to_main(std::function<void()> task) {
  std::lock_guard lock(queue_mutex_);
  queue_.push_back(std::move(task));
}

void HeadlessPlatform::drain() {
  while (!quit_requested_) {
    std::function<void()> task;
    {
      std::lock_guard lock(queue_mutex_);
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

Result<void> HeadlessPlatform::open_with_default_handler(const std::string& uri) {
  if (!opening_error_.empty()) return fail(opening_error_);
  opened_uris_.push_back(uri);
  return {};
}

Result<std::unique_ptr<shell::ZipArchive>> HeadlessPlatform::open_zip(std::string_view bytes) {
  if (!zip_) return fail("there is no archive reader in this test");
  return zip_(bytes);
}

Result<void> HeadlessPlatform::start_installer(const std::filesystem::path& package,
                                              const std::string&, const std::string&) {
  return open_with_default_handler("installer:" + package.string());
}

std::unique_ptr<shell::InstanceClaim> HeadlessPlatform::claim_single_instance(
    const std::string& app_id, std::function<void(const shell::HandoffMessage&)> receiver) {
  if (running_instances().contains(app_id)) return nullptr;
  running_instances().emplace(app_id, std::move(receiver));
  return std::make_unique<HeadlessClaim>(app_id);
}

void HeadlessPlatform::send_to_running_instance(const std::string& app_id,
                                                const shell::HandoffMessage& message) {
  sent_handoffs_.push_back(message);
  auto running = running_instances().find(app_id);
  if (running != running_instances().end()) running->second(message);
}

HeadlessWindow* HeadlessPlatform::window(const std::string& label) const {
  for (const auto& window : windows_) {
    if (window->options().label == label) return window.get();
  }
  return nullptr;
}

}  // namespace pellucora::platform::headless
