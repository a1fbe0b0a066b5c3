// The tumka binary as a user runs it: exact console output and exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "host/cp437.h"
#include "show/show_main.h"

namespace {

struct Result {
  int status = -1;
  std::string out;
};

Result run(const std::string& args) {
  const std::string cmd = std::string(TUMKA_BINARY_DIR) + "/tumka " + args + " 2>/dev/null";
  Result r;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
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
