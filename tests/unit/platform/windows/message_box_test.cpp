#include "platform/windows/message_box.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "platform/windows/wide_text.h"
#include "support/case_name.h"

namespace pellucora::platform::windows {
namespace {

struct AnswerCase {
  const char* name;
  const char* buttons;
  int pressed;  // the button's control id; 0 closes the box from its title bar instead
  const char* answer;
};

class MessageBoxAnswer : public testing::TestWithParam<AnswerCase> {};

// The box runs its own loop on a thread of its own; this thread finds it and presses a button
// as a user would.
TEST_P(MessageBoxAnswer, IsTheLabelOfTheButtonThatClosedIt) {
  const std::string title = std::string("Pellucora question ") + GetParam().name;
  auto answer = std::async(std::launch::async, [&] {
    return show_message_box({title, "Go on?", "warning", GetParam().buttons});
  });
  HWND box = nullptr;
  for (int look = 0; look < 200 && box == nullptr; ++look) {
    box = FindWindowW(nullptr, to_wide(title).c_str());
    if (box == nullptr) Sleep(50);
  }
  ASSERT_NE(box, nullptr) << "no message box titled " << title;
  if (GetParam().pressed == 0) {
    PostMessageW(box, WM_CLOSE, 0, 0);
  } else {
    HWND button = GetDlgItem(box, GetParam().pressed);
    ASSERT_NE(button, nullptr);
    PostMessageW(button, BM_CLICK, 0, 0);
  }
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(answer.get(), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxAnswer,
    testing::Values(AnswerCase{"ok", "Ok", IDOK, "Ok"},
                    AnswerCase{"ok_of_ok_cancel", "OkCancel", IDOK, "Ok"},
                    AnswerCase{"cancel", "OkCancel", IDCANCEL, "Cancel"},
                    AnswerCase{"closed", "OkCancel", 0, "Cancel"},
                    AnswerCase{"yes", "YesNo", IDYES, "Yes"},
                    AnswerCase{"no", "YesNo", IDNO, "No"}),
    testing_support::CaseName());

}  // namespace
}  // namespace pellucora::platform::windows
