#pragma once
// Running the tumka binary from a test as a user would, and naming a test's scratch files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test_support {

struct CommandResult {
  int status = -1;  // the exit status, or -1 when the command did not exit normally
  std::string out;  // what it wrote to standard output
};

// A command line run by the shell, as a user would type it.
inline CommandResult run_shell(const std::string& cmd) {
  CommandResult r;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

inline std::string tumka_path() {
  return std::string(TUMKA_BINARY_DIR) + "/tumka";
}

// `args` go to build/tumka through the shell, redirections included.
inline CommandResult run_tumka(const std::string& args) {
  return run_shell(tumka_path() + " " + args);
}

// The running test's suite and name, fit for a file name.
inline std::string test_id() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string id = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : id)
    if (c == '/') c = '_';
  return id;
}

}  // namespace test_support
