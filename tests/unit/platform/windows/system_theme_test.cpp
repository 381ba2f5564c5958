#include "platform/windows/system_theme.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

namespace pellucora::platform::windows {
namespace {

constexpr const wchar_t* kPersonalize =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t* kLightTheme = L"AppsUseLightTheme";

// Sets the user's app theme value for one test (none: removes it) and puts back what was there.
class AppTheme : public testing::Test {
 protected:
  void SetUp() override {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalize, kLightTheme, RRF_RT_REG_DWORD, nullptr,
                     &value, &size) == ERROR_SUCCESS) {
      saved_ = value;
    }
  }
  void TearDown() override { set(saved_); }

  static void set(std::optional<DWORD> light) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (light) {
      RegSetValueExW(key, kLightTheme, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*light),
                     sizeof *light);
    } else {
      RegDeleteValueW(key, kLightTheme);
    }
    RegCloseKey(key);
  }

 private:
  std::optional<DWORD> saved_;
};

TEST_F(AppTheme, IsDarkOnlyWhenTheUserTurnedTheLightAppThemeOff) {
  set(0);
  EXPECT_TRUE(apps_use_dark_theme());
  set(1);
  EXPECT_FALSE(apps_use_dark_theme());
  set(std::nullopt);
  EXPECT_FALSE(apps_use_dark_theme()) << "no value: the light theme";
}

TEST(ThemeChange, IsAnnouncedAsTheImmersiveColourSet) {
  EXPECT_TRUE(announces_theme_change(reinterpret_cast<LPARAM>(L"ImmersiveColorSet")));
  EXPECT_FALSE(announces_theme_change(reinterpret_cast<LPARAM>(L"Environment")));
  EXPECT_FALSE(announces_theme_change(0));
}

}  // namespace
}  // namespace pellucora::platform::windows
