#include "shell/app.h"

#include <filesystem>
#include <system_error>

#include "shell/app_core.h"
#include "shell/command_bridge.h"
#include "shell/system.h"
#include "resources/bridge_js.h"

namespace pellucora::shell {
namespace {

Result<void> ensure_data_directory(const std::filesystem::path& directory) {
  if (directory.empty()) return {};
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) {
    return fail("could not create the browser data folder " + directory.string() + ": " +
                error.message());
  }
  return {};
}

}  // namespace

App::App(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

const Config& App::config() const { return core_->config; }

const std::vector<std::string>& App::launch_args() const { return core_->launch_args; }

const void* App::find_state(std::type_index type) const {
  auto found = core_->state.find(type);
  return found == core_->state.end() ? nullptr : found->second.get();
}

Service* App::service(std::string_view key) const {
  for (auto& [service_key, service] : core_->services) {
    if (service_key == key) return service.get();
  }
  return nullptr;
}

EventBus& App::events() const { return core_->events; }

CommandRegistry& App::commands() const { return core_->commands; }

std::optional<Window> App::get_window(std::string_view label) const {
  auto found = core_->windows.find(label);
  if (found == core_->windows.end()) return std::nullopt;
  return Window(found->first, found->second);
}

std::vector<std::string> App::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : core_->windows) labels.push_back(label);
  return labels;
}

Result<Window> App::create_window(WindowOptions options) const {
  if (core_->windows.contains(options.label)) {
    return fail("a window labelled \"" + options.label + "\" already exists");
  }
  if (auto created = ensure_data_directory(core_->config.engine.data_directory); !created) {
    return std::unexpected(created.error());
  }
  options.init_scripts.emplace_back(resources::bridge_js);
  for (const auto& [key, service] : core_->services) {
    for (std::string& script : service->page_scripts()) {
      options.init_scripts.push_back(std::move(script));
    }
  }

  std::weak_ptr<AppCore> weak_core = core_;
  std::string label = options.label;
  NavigationHook hook = options.navigation_hook;
  WindowEvents events;
  events.on_navigation = [hook](std::string_view target) {
    if (!hook) return true;
    auto parsed = url::parse(target);
    // A target our parser rejects is not ours to judge.
    if (!parsed) return true;
    return hook(*parsed);
  };
  events.on_page_call = [weak_core, label](std::string_view message, std::string page_url,
                                           CommandReply reply) {
    auto core = weak_core.lock();
    if (!core) return;
    dispatch_page_call(App(core), {label, label, std::move(page_url)}, message, std::move(reply));
  };
  events.on_closed = [weak_core, label] {
    auto core = weak_core.lock();
    if (!core) return;
    core->windows.erase(label);
    if (core->windows.empty()) core->desktop->quit();
  };

  auto window = core_->desktop->create_window(options, std::move(events));
  if (!window) return std::unexpected(window.error());
  core_->windows.emplace(label, *window);
  return Window(label, *window);
}

void App::spawn(std::function<void()> task) const { core_->tasks.spawn(std::move(task)); }

void App::run_on_main_thread(std::function<void()> task) const {
  core_->desktop->post_to_main(std::move(task));
}

Platform& App::platform() const { return *core_->platform; }

Desktop& App::desktop() const { return *core_->desktop; }

void App::on_exit(std::function<void()> step) const {
  std::lock_guard lock(core_->exit_mutex);
  core_->exit_steps.push_back(std::move(step));
}

void App::run_exit_cleanup() const {
  std::vector<std::function<void()>> steps;
  {
    std::lock_guard lock(core_->exit_mutex);
    if (core_->exit_cleanup_done) return;
    core_->exit_cleanup_done = true;
    steps.swap(core_->exit_steps);
  }
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) (*step)();
}

void App::shut_down() const {
  auto windows = std::move(core_->windows);
  core_->windows.clear();
  for (auto& [label, window] : windows) window->close();
  core_->events.clear();
  core_->commands.clear();
  auto services = std::move(core_->services);
  core_->services.clear();
  auto state = std::move(core_->state);
  core_->state.clear();
  core_->setup_hook = nullptr;
}

void App::exit(int status) const {
  run_exit_cleanup();
  system::exit_process(status);
}

}  // namespace pellucora::shell
