// Output files appear whole or not at all: the temporary beside the target, the checked writes
// and close, the rename, and what a failure leaves behind.
#include "host/files/output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return (dir / name).string(); }
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) found.push_back(e.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }
  void put(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
  }

  test_support::ScratchFolder scratch;
  const fs::path& dir = scratch.path();
};

TEST_F(OutputFileTest, TheFileAppearsUnderItsNameOnlyWhenCommitted) {
  host::OutputFile f(at("out.txt"));
  f.write("header?");
  f.write(std::string(200'000, 'x'));  // more than the buffer holds, so some of it is on disk
  EXPECT_FALSE(fs::exists(dir / "out.txt"));
  ASSERT_EQ(names().size(), 1u);
  EXPECT_EQ(names()[0].front(), '.');  // the temporary, beside the target
  EXPECT_TRUE(f.overwrite(6, "!", 1));
  f.commit();
  EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(contents(dir / "out.txt"), "header!" + std::string(200'000, 'x'));
}

TEST_F(OutputFileTest, ADroppedFileLeavesTheTargetAsItWas) {
  put("out.txt", "old");
  ::chmod(at("out.txt").c_str(), 0640);
  {
    host::OutputFile f(at("out.txt"));
    f.write("new");
  }
  EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(contents(dir / "out.txt"), "old");
  // Written again and committed, it keeps its permissions.
  host::write_whole_file(at("out.txt"), {'n', 'e', 'w'});
  EXPECT_EQ(contents(dir / "out.txt"), "new");
  EXPECT_EQ(fs::status(dir / "out.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(OutputFileTest, ASymbolicLinkIsFollowed) {
  put("real.txt", "old");
  fs::create_symlink("real.txt", dir / "link.txt");
  host::write_whole_file(at("link.txt"), {'n', 'e', 'w'});
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(contents(dir / "real.txt"), "new");
}

TEST_F(OutputFileTest, TargetsThatCannotBeWrittenAreRefusedAtOnce) {
  const struct {
    std::string path, message;
  } cases[] = {
      {at(""), "cannot write " + at("") + ": it is a directory"},
      {at("no/such/dir.txt"),
       "cannot write " + at("no/such/dir.txt") + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    try {
      host::OutputFile f(c.path);
      ADD_FAILURE() << c.path;
    } catch (const host::OutputError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST_F(OutputFileTest, ADeviceIsWrittenInPlaceAndAFullOneFailsTheCommit) {
  host::write_whole_file("/dev/null", {1, 2, 3});  // not replaced by a regular file
  EXPECT_FALSE(fs::is_regular_file("/dev/null"));
  host::OutputFile full("/dev/full");
  full.write("lost");
  try {
    full.commit();
    ADD_FAILURE();
  } catch (const host::OutputError& e) {
    EXPECT_STREQ(e.what(), "cannot write /dev/full: No space left on device");
  }
  full.commit();  // reported once; the file is abandoned
}

// RLIMIT_FSIZE fails the write that passes it (SIGXFSZ is ignored), as a full disk would.
TEST_F(OutputFileTest, AWriteCutShortRemovesTheTemporaryAndKeepsTheOldFile) {
  put("out.bin", "old");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 100'000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  try {
    host::OutputFile f(at("out.bin"));
    f.write(std::string(150'000, 'x'));
    f.commit();
  } catch (const host::OutputError& e) {
    message = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(message, "cannot write " + at("out.bin") + ": File too large");
  EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
  EXPECT_EQ(contents(dir / "out.bin"), "old");
}

// SIGHUP without a terminal, and a second stop signal while the first is pending, end the
// process without unwinding: the temporaries go all the same. (A single Ctrl-C or SIGTERM stops
// the run at its next frame and finishes the files.) Two different signals, since a second one of
// the same kind, still pending, would merge with the first.
// A temporary of a process that is gone (ended by kill -9, say) is removed by the next output
// into its folder; a live process's, and files merely named alike, stay.
TEST_F(OutputFileTest, TemporariesOfProcessesThatAreGoneGoWithTheNextOutputThere) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string stale = ".show.wav." + std::to_string(gone) + ".0.tmp";
  const std::string in_use = ".show.tsv." + std::to_string(getppid()) + ".1.tmp";
  for (const std::string& name :
       {stale, in_use, std::string(".notes.tmp"), std::string(".a.7.tmp")})
    put(name, "half");
  host::OutputFile f(at("out.txt"));
  f.commit();
  std::vector<std::string> kept = {in_use, ".notes.tmp", ".a.7.tmp", "out.txt"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names(), kept);
}

TEST_F(OutputFileTest, ARunEndedWhereItStandsLeavesNoTemporaryBehind) {
  const std::string show = "--data " + std::string(TUMKA_SOURCE_DIR) + "/assets --headless " +
                           "--keys 5Y --wav " + at("show.wav") + " --trace " + at("show.tsv");
  const struct {
    std::vector<int> signals;
    std::vector<int> endings;  // a signal that ended it, or an exit status as a negative number
  } cases[] = {{{SIGHUP}, {SIGHUP}}, {{SIGINT, SIGTERM}, {-130, -143}}};
  for (const auto& c : cases) {
    const int status = test_support::tumka_wait_status_after_signals(show, c.signals);
    const int ended_with = WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
    EXPECT_NE(std::find(c.endings.begin(), c.endings.end(), ended_with), c.endings.end())
        << ended_with;
    EXPECT_EQ(names(), std::vector<std::string>{});
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
}

}  // namespace
