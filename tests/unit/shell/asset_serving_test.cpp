#include "shell/asset_serving.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "settings/builtin_settings.h"
#include "support/case_name.h"

namespace pellucora::shell {
namespace {

struct PathCase {
  const char* name;
  std::string request;
  std::string key;
};

class ResolveAssetPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ResolveAssetPath, FollowsTheFallbacks) {
  const AssetStore store = {{"/index.html", "i"}, {"/about.html", "a"}, {"/docs/index.html", "d"},
                            {"/a b.txt", "s"}, {"/x", "x"}};
  auto key = resolve_asset_path(store, GetParam().request);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(*key, GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResolveAssetPath,
    ::testing::Values(PathCase{"root", "/", "/index.html"}, PathCase{"empty", "", "/index.html"},
                      PathCase{"exact", "/about.html", "/about.html"},
                      PathCase{"html_appended", "/about", "/about.html"},
                      PathCase{"trailing_slash_dropped", "/about/", "/about.html"},
                      PathCase{"directory_index", "/docs", "/docs/index.html"},
                      PathCase{"percent_decoded", "/a%20b.txt", "/a b.txt"},
                      PathCase{"no_leading_slash", "x", "/x"},
                      PathCase{"unknown_falls_back", "/anything/else", "/index.html"},
                      PathCase{"dot_dot_is_just_a_name", "/../../etc/passwd", "/index.html"}),
    testing_support::CaseName());

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ServeAsset, EveryPathOfTheBuiltInStoreGivesTheLocalPageByteForByte) {
  const std::string page = read_file(std::string(PELLUCORA_SOURCE_DIR) + "/resources/index.html");
  ASSERT_FALSE(page.empty());
  EXPECT_FALSE(page.ends_with('\n'));
  EXPECT_TRUE(page.starts_with("<!doctype html>\n<html lang=\"en\">"));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  Config config = settings::make_builtin_settings();
  ASSERT_EQ(config.assets.size(), 1u);
  EXPECT_LT(config.assets.at("/index.html").size(), page.size()) << "stored compressed";
  for (const char* path : {"/", "/index.html", "/anything/else", ""}) {
    auto served = serve_asset(config.assets, path);
    ASSERT_TRUE(served.has_value()) << path;
    EXPECT_EQ(*served, page) << path;
  }
}

TEST(ServeAsset, ADamagedStreamIsAnErrorNotAPage) {
  AssetStore store = {{"/index.html", "not brotli at all"}};
  EXPECT_FALSE(serve_asset(store, "/").has_value());
  EXPECT_FALSE(serve_asset({}, "/").has_value());
}

}  // namespace
}  // namespace pellucora::shell
