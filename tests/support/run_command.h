#pragma once
// Running the tumka binary from a test as a user would, and naming a test's scratch files.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// `args` go to build/tumka through the shell, redirections included. A test may run several at
// once, each from a thread of its own.
inline CommandResult run_tumka(const std::string& args) {
  static std::atomic<unsigned> runs{0};
  const auto err_path = std::filesystem::temp_directory_path() /
                        ("tumka_err_" + test_id() + "_" + std::to_string(runs++));
  CommandResult r =
      run_shell("( " + tumka_path() + " " + args + " ) 2>'" + err_path.string() + "'");
  std::ostringstream err;
  err << std::ifstream(err_path).rdbuf();
  r.err = err.str();
  std::filesystem::remove(err_path);
  return r;
}

// build/tumka with `args` (through the shell), without a terminal (SDL on its dummy drivers) and
// with SIGINT, SIGTERM and SIGHUP at their defaults, as from a terminal. Once it has written its
// first byte of output, by which time its handlers are in place, `signals` are sent one after
// another; returns how it ended as waitpid gives it. Fails the test when no output comes within
// a minute. (On the interpreter: the translated headless show can be over before the signal.)
inline int tumka_wait_status_after_signals(const std::string& args,
                                           const std::vector<int>& signals) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    const std::string command = "exec env SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy " +
                                tumka_path() + " " + args + " --cpu interpreter </dev/null";
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  pollfd started{out[0], POLLIN, 0};
  const bool ready = ::poll(&started, 1, 60'000) == 1;
  EXPECT_TRUE(ready) << "no output within a minute from: tumka " << args;
  for (const int s : signals) ::kill(pid, ready ? s : SIGKILL);
  char drain[4096];
  while (::read(out[0], drain, sizeof drain) > 0) {
  }
  ::close(out[0]);
  int status = -1;
  ::waitpid(pid, &status, 0);
  return status;
}

// The exit status after SIGINT or SIGTERM (`signal` "INT" or "TERM"), sent as above; minus the
// signal's number when the signal itself ended the process.
inline int tumka_status_after_signal(const std::string& args, const std::string& signal) {
  const int status = tumka_wait_status_after_signals(args, {signal == "TERM" ? SIGTERM : SIGINT});
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace test_support
