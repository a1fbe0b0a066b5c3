// The show at a real terminal: keys that come as escape sequences, Ctrl-Z and fg, and signals
// with and without a terminal.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "tests/support/pty_process.h"
#include "tests/support/run_command.h"

namespace {

// Lines of the menu and the question without their line ends (CR LF in raw mode).
const std::string question = "Is joor masiin fasd? Y/N";
const std::string menu_end = "(Selegt sampling reit)";

// Keys the menu does not take leave it waiting, however the terminal spells them; a lone Esc
// still quits.
TEST(Terminal, EscapeSequencesAtTheMenuAreKeysNotEsc) {
  test_support::PtyProcess p("");
  ASSERT_TRUE(p.wait_for(menu_end));
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"F1", "\x1bOP"},
      {"Alt+5",
       "\x1b"
       "5"},
      {"Shift+Up", "\x1b[1;2A"},
      {"F12", "\x1b[24~"},
      {"unknown", "\x1b[?65;1c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    p.type(c.bytes);
    EXPECT_TRUE(p.still_running_after(250));
  }
  // Up with its bytes 50 ms apart, as over a slow link.
  p.type("\x1b");
  EXPECT_TRUE(p.still_running_after(50));
  p.type("[A");
  EXPECT_TRUE(p.still_running_after(250));
  p.type("\x1b");
  EXPECT_EQ(p.wait_exit(), 27);
  EXPECT_EQ(p.screen().find(question), std::string::npos) << "no key picked a rate";
}

// The shell puts the terminal back in its own modes while the program is stopped; on `fg` the
// program takes raw mode again.
TEST(Terminal, RawModeComesBackWhenContinued) {
  test_support::PtyProcess p("");
  const termios before = p.modes();
  ASSERT_TRUE(p.wait_for(menu_end));
  EXPECT_FALSE(p.modes().c_lflag & ICANON);
  termios cooked = p.modes();
  cooked.c_lflag |= ICANON | ECHO;
  p.set_modes(cooked);
  p.signal(SIGCONT);
  // The handler runs when the program is next scheduled: on a busy machine that takes a while.
  const auto raw_again = [&] { return !(p.modes().c_lflag & (ICANON | ECHO)); };
  for (int waited_ms = 0; waited_ms < 5000 && !raw_again(); waited_ms += 20)
    p.still_running_after(20);
  EXPECT_TRUE(p.still_running_after(0));
  EXPECT_TRUE(raw_again());
  p.type("5Y");
  EXPECT_TRUE(p.wait_for(question));
  p.signal(SIGINT);
  EXPECT_EQ(p.wait_exit(), 130);
  EXPECT_EQ(p.modes().c_lflag, before.c_lflag);
}

// Without a terminal, SIGINT and SIGTERM end the show with their statuses, in a window run
// (where SDL would take SIGINT for a closed window) and headless.
TEST(Terminal, SignalsWithoutATerminalEndWithTheirStatuses) {
  const struct {
    const char* how;
    const char* signal;
    int status;
  } cases[] = {
      {"", "INT", 130},
      {"--headless", "INT", 130},
      {"--headless", "TERM", 143},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + c.signal);
    EXPECT_EQ(test_support::tumka_status_after_signal(std::string(c.how) + " --keys 5Y", c.signal),
              c.status);
  }
}

}  // namespace
