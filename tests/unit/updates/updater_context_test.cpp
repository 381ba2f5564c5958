#include "updates/updater_context.h"

#include <gtest/gtest.h>

#include "updates/platform.h"

namespace pellucora::updates {
namespace {

UpdaterSettings settings_with_endpoint() {
  UpdaterSettings settings;
  settings.endpoints.push_back(
      url::parse("https://releases.pellucora.com/desktop/latest.json").value());
  settings.pubkey = "key";
  return settings;
}

UpdaterContextInputs inputs(const UpdaterSettings& settings, std::filesystem::path executable) {
  return UpdaterContextInputs{
      .settings = settings,
      .version = "0.4.0",
      .product_name = "Pellucora Core",
      .launch_args = {"/opt/pellucora/pellucora-core", "pellucora://auth?u=x"},
      .executable_path = std::move(executable),
      .pre_exit_hook = [] {},
  };
}

TEST(UpdaterContext, AssemblesFromSettingsAndProcess) {
  UpdaterSettings settings = settings_with_endpoint();
  settings.installer_args = {"/x"};
  settings.allow_downgrades = true;
  settings.dangerous_accept_invalid_hostnames = true;
  auto context = make_updater_context(inputs(settings, "/opt/pellucora/pellucora-core"));
  ASSERT_TRUE(context) << context.error().message;
  EXPECT_EQ(context->endpoints.size(), 1u);
  EXPECT_EQ(context->pubkey, "key");
  EXPECT_EQ(context->install_mode, InstallMode::passive);
  EXPECT_EQ(context->installer_args, settings.installer_args);
  EXPECT_TRUE(context->allow_downgrades);
  EXPECT_TRUE(context->dangerous_accept_invalid_hostnames);
  EXPECT_FALSE(context->dangerous_accept_invalid_certs);
  EXPECT_EQ(context->current_version.to_string(), "0.4.0");
  EXPECT_EQ(context->product_name, "Pellucora Core");
  EXPECT_EQ(context->launch_args.size(), 2u);
  EXPECT_EQ(context->executable_folder, "/opt/pellucora");
  EXPECT_TRUE(context->pre_exit_hook);
  EXPECT_TRUE(context->relaunch);
  EXPECT_TRUE(context->headers.empty());
  EXPECT_FALSE(context->target_override || context->timeout || context->proxy || context->no_proxy);
  EXPECT_EQ(context->target, kTarget);
  EXPECT_EQ(context->arch, kArch);
  EXPECT_EQ(context->bundle_type, current_bundle_type());

  HttpClientSettings client = http_client_settings(*context);
  EXPECT_TRUE(client.accept_invalid_hostnames);
  EXPECT_FALSE(client.accept_invalid_certs);
}

TEST(UpdaterContext, NoEndpoints) {
  UpdaterSettings settings = settings_with_endpoint();
  settings.endpoints.clear();
  auto context = make_updater_context(inputs(settings, "/opt/p"));
  ASSERT_FALSE(context);
  EXPECT_EQ(context.error().message, "Updater does not have any endpoints set.");
}

TEST(UpdaterContext, ExecutableWithoutParentFolder) {
  UpdaterSettings settings = settings_with_endpoint();
  for (const char* path : {"pellucora-core", "/", ""}) {
    auto context = make_updater_context(inputs(settings, path));
    ASSERT_FALSE(context) << path;
    EXPECT_EQ(context.error().message, "Failed to determine updater package extract path.") << path;
  }
}

TEST(UpdaterContext, VersionThatIsNotSemantic) {
  UpdaterSettings settings = settings_with_endpoint();
  UpdaterContextInputs bad = inputs(settings, "/opt/p");
  bad.version = "0.4";
  EXPECT_FALSE(make_updater_context(bad));
}

}  // namespace
}  // namespace pellucora::updates
