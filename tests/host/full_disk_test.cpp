// Every output of every command on a full disk: status 7, one line naming the file and the
// reason, nothing under the requested name and no temporary left behind. "Full" three ways:
// /dev/full, a file-size limit (ulimit -f), and a 64 KiB tmpfs with one page free, mounted in a
// private mount namespace where the system allows one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string assets = std::string(TUMKA_SOURCE_DIR) + "/assets";
const std::string show = "--data " + assets + " --headless --keys 5Y ";

struct Output {
  const char* what;
  std::string args;  // OUT stands for the output's path
  const char* out;   // the file (or folder) it writes, inside the full folder
};

const Output outputs[] = {
    {"show --wav", show + "--max-frames 300 --wav OUT", "show.wav"},
    {"show --trace", show + "--max-frames 300 --trace OUT", "show.tsv"},
    {"show --screenshot", show + "--max-frames 201 --screenshot 200:OUT", "shot.png"},
    {"show --frames-dir", show + "--max-frames 201 --frames-dir OUT", "frames"},
    {"picture --png", "picture " + assets + "/pilo.lbm --png OUT", "pilo.png"},
    {"font --png", "font " + assets + "/tuvikko.ff2 --png OUT", "font.png"},
    {"mod --wav", "mod " + assets + "/physical.mod --seconds 3 --quiet --wav OUT", "mod.wav"},
    {"record", "record OUT --data " + assets + " --max-frames 300", "show.mp4"},
};

struct Outcome {
  int status;
  std::string err;                   // standard error
  std::vector<std::string> listing;  // the full folder afterwards, recursively
};

class FullDisk : public ::testing::Test {
 protected:
  FullDisk() { fs::create_directories(dir / "full"); }

  // `prepare` makes the folder "full" full; the listing is taken in the same shell, since a
  // private mount is gone when its namespace ends.
  Outcome run(const std::string& prepare, const Output& o, const std::string& out_path,
              bool private_mount = false) {
    std::string args = o.args;
    args.replace(args.find("OUT"), 3, out_path);
    const std::string err = (dir / "err").string();
    const std::string body = prepare + " && " + TUMKA_BINARY_DIR + "/tumka " + args +
                             " >/dev/null 2>" + err +
                             "; s=$?; find full -mindepth 1 | sort; exit $s";
    const test_support::CommandResult r =
        test_support::run_shell("cd " + dir.string() + " && " +
                                (private_mount ? "unshare -rm sh -c '" + body + "'" : body));
    Outcome result{r.status, {}, {}};
    std::ifstream in(err);
    result.err.assign(std::istreambuf_iterator<char>(in), {});
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) result.listing.push_back(line);
    return result;
  }

  // What every failed output must leave: one line of failure (after any progress lines, which a
  // long recording prints every few seconds), and no file under the name it gives.
  static void expect_refused(const Outcome& r, const std::string& path, const std::string& reason,
                             const std::vector<std::string>& listing_before) {
    EXPECT_EQ(r.status, 7);
    std::vector<std::string> failures;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
      if (line.find("cannot write") != std::string::npos) failures.push_back(line);
    ASSERT_EQ(failures.size(), 1u) << r.err;
    const std::string& failure = failures.front();
    const std::string prefix = "tumka: cannot write " + path, suffix = ": " + reason;
    ASSERT_EQ(failure.compare(0, prefix.size(), prefix), 0) << failure;
    ASSERT_GE(failure.size(), prefix.size() + suffix.size()) << failure;
    EXPECT_EQ(failure.substr(failure.size() - suffix.size()), suffix) << failure;
    EXPECT_EQ(r.err.substr(r.err.size() - failure.size() - 1), failure + "\n") << "not last";
    const std::string named = failure.substr(20, failure.size() - 20 - suffix.size());
    for (const std::string& entry : r.listing) {
      EXPECT_NE(entry.find(".tmp"), entry.size() - 4) << "temporary left: " << entry;
      EXPECT_NE(entry, named) << "a half file under the requested name";
    }
    for (const std::string& entry : listing_before)
      EXPECT_NE(std::find(r.listing.begin(), r.listing.end(), entry), r.listing.end()) << entry;
  }

  test_support::ScratchFolder scratch;
  const fs::path& dir = scratch.path();
};

TEST_F(FullDisk, DevFullFailsEveryOutputFile) {
  for (const Output& o : outputs) {
    if (std::string(o.out) == "frames") continue;    // a folder, not a file
    if (std::string(o.out) == "show.mp4") continue;  // a video's name says its container
    SCOPED_TRACE(o.what);
    expect_refused(run("true", o, "/dev/full"), "/dev/full", "No space left on device", {});
  }
}

TEST_F(FullDisk, AFileSizeLimitFailsEveryOutput) {
  for (const Output& o : outputs) {
    SCOPED_TRACE(o.what);
    const std::string path = std::string("full/") + o.out;
    expect_refused(run("ulimit -f 8", o, path), path, "File too large", {});
  }
}

TEST_F(FullDisk, AFullFileSystemFailsEveryOutput) {
  if (test_support::run_shell("unshare -rm true 2>/dev/null").status != 0)
    GTEST_SKIP() << "no private mount namespace here to mount a small tmpfs in";
  for (const Output& o : outputs) {
    SCOPED_TRACE(o.what);
    const std::string path = std::string("full/") + o.out;
    const Outcome r =
        run("mount -t tmpfs -o size=64k tmpfs full && head -c 61440 /dev/zero >full/filler", o,
            path, true);
    expect_refused(r, path, "No space left on device", {"full/filler"});
  }
}

// The WAV fills the limit first; the trace, well under it, would stop short of the run's end.
TEST_F(FullDisk, AFailedOutputLeavesNoneOfTheRunsOthers) {
  const Output both{"show --trace --wav", show + "--max-frames 600 --trace full/show.tsv --wav OUT",
                    "show.wav"};
  const Outcome r = run("ulimit -f 100", both, "full/show.wav");
  EXPECT_EQ(r.status, 7);
  EXPECT_NE(r.err.find("tumka: cannot write full/show.wav: File too large\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("tumka: full/show.tsv not kept: the run stopped before its end\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(r.listing.empty()) << r.listing.front();
}

}  // namespace

// Standard output is a product too: the show's console text, the player's timeline.
TEST(FullStandardOutput, EndsWithTheStatusOfAFailedOutput) {
  const struct {
    const char* what;
    std::string args;
  } cases[] = {
      {"show console", show + "--max-frames 300"},
      {"mod --timeline", "mod " + assets + "/physical.mod --seconds 3 --quiet --timeline"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::CommandResult r = test_support::run_shell(
        std::string(TUMKA_BINARY_DIR) + "/tumka " + c.args + " 2>&1 >/dev/full");
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.out, "tumka: cannot write standard output: No space left on device\n");
  }
}
