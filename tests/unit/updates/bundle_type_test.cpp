/*
 * Tests how bundle-type markers map to types, how types are named in update URLs and tool
 * arguments, how markers inside an executable image are rewritten, and how platform keys are
 * built. Marker lookups run as parameterized cases. The rewrite tests work on an in-memory image
 * and check the round trip back to the unpackaged marker.
 */
#include "updates/formats/bundle_type.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/build_settings.h"
#include "test_support.h"
#include "updates/formats/platform_keys.h"

namespace pellucora::updates {
namespace {

// Pairs a marker string with the type it must map to; name labels the instantiated case.
struct MarkerCase {
  const char* name;
  std::string_view marker;
  BundleType type;
};

class BundleMarker : public testing::TestWithParam<MarkerCase> {};

TEST_P(BundleMarker, StandsForItsType) {
  EXPECT_EQ(bundle_type_from_marker(GetParam().marker), GetParam().type);
}

// Matching is exact on the whole string: the three-letter code is case-sensitive, one underscore
// more or less fails, and UNK or any unmatched string gives none.
INSTANTIATE_TEST_SUITE_P(
    Cases, BundleMarker,
    testing::Values(MarkerCase{"deb", "__PELLUCORA_BUNDLE_TYPE_DEB", BundleType::deb},
                    MarkerCase{"rpm", "__PELLUCORA_BUNDLE_TYPE_RPM", BundleType::rpm},
                    MarkerCase{"appimage", "__PELLUCORA_BUNDLE_TYPE_APP", BundleType::appimage},
                    MarkerCase{"msi", "__PELLUCORA_BUNDLE_TYPE_MSI", BundleType::msi},
                    MarkerCase{"nsis", "__PELLUCORA_BUNDLE_TYPE_NSS", BundleType::nsis},
                    MarkerCase{"unpackaged", "__PELLUCORA_BUNDLE_TYPE_UNK", BundleType::none},
                    MarkerCase{"lower_case", "__PELLUCORA_BUNDLE_TYPE_deb", BundleType::none},
                    MarkerCase{"too_short", "_PELLUCORA_BUNDLE_TYPE_DEB", BundleType::none},
                    MarkerCase{"too_long", "___PELLUCORA_BUNDLE_TYPE_DEB", BundleType::none},
                    MarkerCase{"empty", "", BundleType::none}),
    testing_support::CaseName());

// none still has the URL name "unknown", but bundle_type_name gives no name for it.
TEST(BundleType, NamesInUrlsAndKeys) {
  EXPECT_EQ(bundle_type_url_name(BundleType::nsis), "nsis");
  EXPECT_EQ(bundle_type_url_name(BundleType::appimage), "appimage");
  EXPECT_EQ(bundle_type_url_name(BundleType::none), "unknown");
  EXPECT_FALSE(bundle_type_name(BundleType::none));
}

TEST(BundleType, UnpackagedBuildRecordsNone) {
  // The test executable is never rewritten by the packaging step.
  EXPECT_EQ(current_bundle_type(), BundleType::none);
}

TEST(RewriteBundleMarkers, ChangesOnlyTheCodeOfEveryMarker) {
  // The image holds two complete markers and, between them, a bare prefix ended by NUL, which must
  // be left alone.
  std::string image = std::string(
                          "\x7f"
                          "ELF",
                          4) +
                      "__PELLUCORA_BUNDLE_TYPE_UNK" + '\0' + "middle" + "__PELLUCORA_BUNDLE_TYPE_" +
                      '\0' + "__PELLUCORA_BUNDLE_TYPE_UNK" + '\0';
  std::string expected = image;
  auto count = rewrite_bundle_markers(image, BundleType::deb);
  ASSERT_TRUE(count) << count.error().message;
  // Two markers are counted: the bare prefix is skipped.
  EXPECT_EQ(*count, 2u) << "a prefix without a code is no marker";
  EXPECT_EQ(image.size(), expected.size());
  EXPECT_EQ(find_bundle_marker(image), BundleType::deb);
  // Rewriting to none writes UNK back, so the image must match the original byte for byte.
  ASSERT_TRUE(rewrite_bundle_markers(image, BundleType::none));
  EXPECT_EQ(image, expected);
}

// Without any marker, rewriting reports an error and the lookup yields nothing.
TEST(RewriteBundleMarkers, FailsWithoutAMarker) {
  std::string image = "no marker here";
  EXPECT_FALSE(rewrite_bundle_markers(image, BundleType::deb));
  EXPECT_FALSE(find_bundle_marker(image));
}

// Only lower-case tool names are accepted, so "DEB" is rejected.
TEST(BundleTypeFromName, ToolNames) {
  EXPECT_EQ(bundle_type_from_name("appimage").value(), BundleType::appimage);
  EXPECT_EQ(bundle_type_from_name("none").value(), BundleType::none);
  EXPECT_FALSE(bundle_type_from_name("DEB"));
}

// The installer-specific key comes before the generic target-arch key, and none yields only the
// generic key.
TEST(PlatformKeys, InstallerKeyFirstUnlessNone) {
  EXPECT_EQ(platform_keys("windows", "x86_64", BundleType::nsis),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  EXPECT_EQ(platform_keys("linux", "aarch64", BundleType::none),
            (std::vector<std::string>{"linux-aarch64"}));
}

// This build's target and arch must appear in the manifest name lists, with exact values checked
// on Linux and x86_64 hosts.
TEST(Platform, TargetOfThisBuildIsOneOfTheManifestNames) {
  EXPECT_NE(std::find(kTargets.begin(), kTargets.end(), build::update_target), kTargets.end());
  EXPECT_NE(std::find(kArches.begin(), kArches.end(), build::update_arch), kArches.end());
#ifdef __linux__
  EXPECT_STREQ(build::update_target, "linux");
#endif
#ifdef __x86_64__
  EXPECT_STREQ(build::update_arch, "x86_64");
#endif
}

}  // namespace
}  // namespace pellucora::updates
