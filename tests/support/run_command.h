#pragma once
// Running the tumka binary from a test as a user would, and naming a test's scratch files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

struct CommandResult {
  int status = -1;  // the exit status, or -1 when the command did not exit normally
  std::string out;  // what it wrote to standard output
  std::string err;  // what it wrote to standard error, unless `args` sent it elsewhere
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

// The running test's suite and name, fit for a file name, with the process id: the same test may
// run at the same time in another build (the optimised and the sanitizer one, another checkout).
inline std::string test_id() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string id =
      std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(getpid());
  for (char& c : id)
    if (c == '/') c = '_';
  return id;
}

inline std::string tumka_path() {
  return std::string(TUMKA_BINARY_DIR) + "/tumka";
}

// `args` go to build/tumka through the shell, redirections included.
inline CommandResult run_tumka(const std::string& args) {
  const auto err_path = std::filesystem::temp_directory_path() / ("tumka_err_" + test_id());
  CommandResult r =
      run_shell("( " + tumka_path() + " " + args + " ) 2>'" + err_path.string() + "'");
  std::ostringstream err;
  err << std::ifstream(err_path).rdbuf();
  r.err = err.str();
  std::filesystem::remove(err_path);
  return r;
}

// build/tumka with `args`, in the background without a terminal (SDL on its dummy drivers), sent
// SIGINT or SIGTERM (`signal` "INT" or "TERM") half a second on; its exit status.
// (On the interpreter: the translated headless show can be over before the signal comes.)
inline int tumka_status_after_signal(const std::string& args, const std::string& signal) {
  return run_shell("SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy " + tumka_path() + " " + args +
                   " --cpu interpreter </dev/null >/dev/null 2>&1 & p=$!; sleep 0.5; kill -" +
                   signal + " $p; wait $p")
      .status;
}

}  // namespace test_support
