#include "updates/update_task.h"

#include "base/diagnostic.h"
#include "updates/check_for_update.h"
#include "updates/curl_http_client.h"
#include "updates/download_update.h"
#include "updates/messages.h"
#include "updates/updater_context.h"
#include "updates/verify_package.h"

namespace pellucora::updates {
namespace {

// Runs the steps; nothing means no newer release (or an installer that was started).
Result<void> run(const UpdateTaskInputs& inputs, const UpdateTaskServices& services) {
  auto context = make_updater_context(inputs);
  if (!context) return fail(context.error().message);

  const HttpClientFactory& make_client = services.make_http_client
                                             ? services.make_http_client
                                             : HttpClientFactory(make_curl_http_client);
  auto update = check_for_update(*context, make_client);
  if (!update) return fail(update.error().message);
  if (!*update) return {};

  auto package = download_update(**update, make_client);
  if (!package) return fail(package.error().message);
  if (auto verified = verify_package(**update, *package); !verified) {
    return fail(verified.error().message);
  }
  return install_update(**update, *package, services.install);
}

}  // namespace

Result<UpdaterContext> make_updater_context(const UpdateTaskInputs& inputs) {
  return make_updater_context(UpdaterContextInputs{
      .settings = inputs.settings,
      .version = inputs.version,
      .product_name = inputs.product_name,
      .launch_args = inputs.launch_args,
      .executable_path = inputs.executable_path,
      .pre_exit_hook = inputs.pre_exit_hook,
  });
}

void update_task(const UpdateTaskInputs& inputs, const UpdateTaskServices& services) {
  if (auto outcome = run(inputs, services); !outcome) {
    write_diagnostic(text::kTaskFailedPrefix + outcome.error().message);
  }
}

}  // namespace pellucora::updates
