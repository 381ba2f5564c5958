/*
 * Runs the built tool binary on a pseudo-terminal so that its password prompts take the terminal
 * path, where it asks twice and does not echo. run_on_terminal records everything the terminal
 * shows, types one answer each time the output so far ends in ": ", and then collects the exit
 * status. The tests check the prompts, that the typed text never appears, and which key files
 * exist afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "release_test_support.h"

namespace pellucora::release {
namespace {

using testing_support::Scratch;

struct TerminalRun {
  int status = -1;
  std::string screen;  // everything the terminal showed
};

// Runs the built tool on a pseudo-terminal and types the next answer whenever the screen ends
// in a prompt.
TerminalRun run_on_terminal(std::vector<std::string> arguments, std::vector<std::string> answers) {
  int terminal = -1;
  // The child gets the slave side of the pty as its standard streams, and terminal is the master
  // end that the parent reads and writes.
  pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return {};
  if (child == 0) {
    std::vector<char*> argv;
    // execv needs mutable char pointers, and this static string holds the path to the built tool.
    static std::string tool = PELLUCORA_RELEASE_TOOL;
    argv.push_back(tool.data());
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  TerminalRun run;
  std::size_t answered = 0;
  while (true) {
    pollfd ready{terminal, POLLIN, 0};
    // A minute without output ends the loop, so a hung tool cannot block the test indefinitely.
    if (::poll(&ready, 1, 60000) <= 0) break;
    char buffer[512];
    ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the tool has ended
    run.screen.append(buffer, static_cast<std::size_t>(got));
    // Answers are typed in order, each once. The check runs on the whole screen so far, so a
    // prompt split across two reads is still seen.
    if (run.screen.ends_with(": ") && answered < answers.size()) {
      std::string line = answers[answered++] + "\n";
      if (::write(terminal, line.data(), line.size()) < 0) break;
    }
  }
  ::close(terminal);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The status is -1 when the tool did not exit normally, for example when a signal ended it.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(TerminalPassword, IsAskedTwiceWithoutEcho) {
  Scratch folder;
  auto run = run_on_terminal({"keygen", "-p", folder / "k.pub", "-s", folder / "k.sec"},
                             {"typed secret", "typed secret"});
  EXPECT_EQ(run.status, 0) << run.screen;
  // Line feeds show as \r\n because the terminal translates output, and nothing typed appears
  // between the two prompts.
  EXPECT_THAT(run.screen, testing::StartsWith("Password: \r\nPassword (again): \r\n"));
  EXPECT_THAT(run.screen, testing::Not(testing::HasSubstr("typed secret")));
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"k.pub", "k.sec"}));
}

TEST(TerminalPassword, TwoDifferentAnswersWriteNothing) {
  Scratch folder;
  auto run = run_on_terminal({"keygen", "-p", folder / "k.pub", "-s", folder / "k.sec"},
                             {"typed secret", "typed secreT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.screen, testing::HasSubstr("pellucora-release: the two passwords differ\r\n"));
  EXPECT_EQ(folder.entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pellucora::release
