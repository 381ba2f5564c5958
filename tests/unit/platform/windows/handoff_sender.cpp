// A later launch, as far as the hand-over goes: sends its own working directory and command line
// to the copy that holds the single instance named by PELLUCORA_TEST_APP_ID, then ends with 0.
#include <cstdlib>

#include "deeplink/handoff_codec.h"
#include "platform/windows/process_info.h"
#include "platform/windows/single_instance.h"
#include "shell/system.h"

int main() {
  using namespace pellucora;
  const char* app_id = std::getenv("PELLUCORA_TEST_APP_ID");
  if (app_id == nullptr) return 2;
  shell::HandoffMessage message;
  message.tag = deeplink::handoff_tag;
  message.payload = deeplink::encode_handoff(shell::system::working_directory(),
                                             platform::windows::read_launch_arguments());
  platform::windows::send_to_running_instance(app_id, message);
  return 0;
}
