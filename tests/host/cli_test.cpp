// The tumka binary as a user runs it: exact console output and exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "host/cp437.h"
#include "show/show_main.h"
#include "tests/support/run_command.h"

namespace {

using Result = test_support::CommandResult;

Result run(const std::string& args) {
  return test_support::run_tumka(args + " 2>/dev/null");
}

const std::string menu = host::cp437_to_utf8(std::string("\n") + show::show_menu_text);
const std::string question = host::cp437_to_utf8(show::question_text);

TEST(Cli, EscAtTheMenuPrintsTheFramedMenuAndExits27) {
  const Result r = run("--headless --keys '\\e' </dev/null");
  EXPECT_EQ(r.status, 27);
  EXPECT_EQ(r.out, menu);
}

TEST(Cli, IgnoredKeysThenEscAtTheQuestion) {
  const Result r = run("--headless --keys '0a1\\e' </dev/null");
  EXPECT_EQ(r.status, 27);
  EXPECT_EQ(r.out, menu + question);
}

TEST(Cli, KeysRunningOutAtTheMenuEndTheRunWithAMessage) {
  EXPECT_EQ(run("--headless --keys 0 </dev/null").status, 3);
}

TEST(Cli, BadOptionsAreRefused) {
  EXPECT_NE(run("--headless --key-at nonsense </dev/null").status, 0);
  EXPECT_NE(run("--headless --screenshot 12 </dev/null").status, 0);
  EXPECT_EQ(run("--help").status, 0);
}

}  // namespace
