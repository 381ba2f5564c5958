/*
 * Reads a password either as the first line of standard input when that is not a terminal, or from
 * the terminal with echo turned off, always into a SecretText bounded by its capacity. For the
 * terminal, ask_on_terminal saves the current settings in the file-scope saved_terminal and hides
 * typed characters. It also routes SIGINT, SIGTERM and SIGHUP to a handler that copies those
 * settings back before the signal takes effect, so an interrupted prompt does not leave echo off.
 * read_new_password asks twice and compares the answers; read_password asks once.
 */
#include "password.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "messages.h"

namespace pellucora::release {
namespace {

// Both readers report an overlong line with this message, which names kCapacity (1024) as the
// limit.
Result<SecretText> too_long() {
  return fail(text::fill(text::kPasswordTooLong, {std::to_string(SecretText::kCapacity)}));
}

// The first line of `in`, without its line feed (and a carriage return before it).
Result<SecretText> first_line(std::istream& in) {
  SecretText line;
  bool got_any = false;
  // got_any tells an empty stream (kNoPasswordOnInput) from a lone line feed, which yields an
  // empty line instead.
  for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
    got_any = true;
    if (c == '\n') break;
    // A line longer than kCapacity fails at once, without reading the rest of it.
    if (!line.push_back(static_cast<char>(c))) return too_long();
  }
  if (!got_any) return fail(std::string(text::kNoPasswordOnInput));
  // Drops one trailing carriage return, so "pw\r\n" gives "pw". SecretText cannot be shortened in
  // place, so the kept part is copied and the untrimmed line is wiped by its destructor.
  if (line.view().ends_with('\r')) {
    SecretText trimmed;
    std::string_view kept = line.view().substr(0, line.view().size() - 1);
    for (char c : kept) (void)trimmed.push_back(c);
    return trimmed;
  }
  return line;
}

// The terminal's settings while echo is off, for a signal to put back.
struct termios saved_terminal;
// Read by the handler, so it restores settings only while echo is off.
volatile std::sig_atomic_t echo_off = 0;

// Resetting to the default disposition before raising again lets the signal end the process as it
// would have without this handler.
void restore_and_reraise(int signal_number) {
  if (echo_off) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

Result<SecretText> ask_on_terminal(Console& console, std::string_view prompt) {
  if (::tcgetattr(STDIN_FILENO, &saved_terminal) != 0) {
    return fail(text::fill(text::kTerminalUnusable, {std::strerror(errno)}));
  }
  struct termios quiet = saved_terminal;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;
  // The previous handlers are kept so put_back can reinstall them.
  auto old_int = std::signal(SIGINT, restore_and_reraise);
  auto old_term = std::signal(SIGTERM, restore_and_reraise);
  auto old_hup = std::signal(SIGHUP, restore_and_reraise);
  auto put_back = [&] {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    echo_off = 0;
    std::signal(SIGINT, old_int);
    std::signal(SIGTERM, old_term);
    std::signal(SIGHUP, old_hup);
  };
  // Set before the switch, so a signal during tcsetattr still restores the terminal. TCSAFLUSH
  // also discards input typed before echo went off.
  echo_off = 1;
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) {
    int error = errno;
    put_back();
    return fail(text::fill(text::kTerminalUnusable, {std::strerror(error)}));
  }
  // Only now, so that nothing typed after the prompt can be echoed.
  console.err << prompt << std::flush;
  SecretText line;
  bool overflow = false;
  int error = 0;
  while (true) {
    char c = 0;
    ssize_t got = ::read(STDIN_FILENO, &c, 1);
    // A read interrupted by a signal is retried; end of input or an error ends the line as a line
    // feed would.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0 || c == '\n') break;
    // Reading continues after overflow so the rest of the line is used up before echo returns.
    if (!line.push_back(c)) overflow = true;
  }
  // The terminal and handlers are put back before any result is returned.
  put_back();
  if (error != 0) return fail(text::fill(text::kTerminalUnusable, {std::strerror(error)}));
  if (overflow) return too_long();
  return line;
}

}  // namespace

Result<SecretText> read_new_password(Console& console) {
  if (!console.in_is_terminal) {
    auto password = first_line(console.in);
    // Only a successful read is checked for emptiness; a read failure passes through unchanged.
    if (password && password->empty()) return fail(std::string(text::kEmptyPassword));
    return password;
  }
  auto first = ask_on_terminal(console, text::kPasswordPrompt);
  if (!first) return first;
  if (first->empty()) return fail(std::string(text::kEmptyPassword));
  auto again = ask_on_terminal(console, text::kPasswordAgainPrompt);
  if (!again) return again;
  // Both answers are checked before either is accepted.
  if (first->view() != again->view()) return fail(std::string(text::kPasswordsDiffer));
  return first;
}

Result<SecretText> read_password(Console& console) {
  if (!console.in_is_terminal) return first_line(console.in);
  return ask_on_terminal(console, text::kPasswordPrompt);
}

}  // namespace pellucora::release
