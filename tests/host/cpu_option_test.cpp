// --cpu on every command: either engine, given before or after the command's name, writes the
// same files; a name that is no engine is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;

const std::string assets = std::string(TUMKA_SOURCE_DIR) + "/assets";

struct Command {
  const char* name;
  std::string before, after;         // the words before and after where --cpu goes
  std::vector<std::string> outputs;  // the files it writes, in the scratch folder
};
void PrintTo(const Command& c, std::ostream* os) {
  *os << c.name;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class CpuOption : public ::testing::TestWithParam<Command> {
 protected:
  CpuOption()
      : dir(fs::temp_directory_path() /
            ("tumka_cpu_" + std::to_string(::getpid()) + "_" + test_support::test_id())) {
    fs::create_directories(dir);
  }
  ~CpuOption() override { fs::remove_all(dir); }

  // The outputs of a run with `cpu` where it goes.
  std::vector<std::string> run(const std::string& cpu_before, const std::string& cpu_after) {
    const Command& c = GetParam();
    const auto in_dir = [this](std::string words) {
      for (size_t at; (at = words.find("@/")) != std::string::npos;)
        words.replace(at, 1, dir.string());
      return words;
    };
    const test_support::CommandResult r =
        test_support::run_tumka(cpu_before + " " + in_dir(c.before) + " " + cpu_after + " " +
                                in_dir(c.after) + " </dev/null >/dev/null 2>&1");
    EXPECT_EQ(r.status, 0) << c.name << " " << cpu_before << cpu_after;
    std::vector<std::string> files;
    for (const std::string& name : c.outputs) {
      files.push_back(contents(dir / name));
      EXPECT_FALSE(files.back().empty()) << name;
      fs::remove(dir / name);
    }
    return files;
  }

  fs::path dir;
};

// Where two runs' files first differ, or empty.
std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t f = 0; f < a.size(); ++f) {
    const auto at = std::mismatch(a[f].begin(), a[f].end(), b[f].begin(), b[f].end());
    if (at.first != a[f].end() || at.second != b[f].end())
      return "file " + std::to_string(f) + " at byte " + std::to_string(at.first - a[f].begin());
  }
  return "";
}

TEST_P(CpuOption, BothEnginesWriteTheSameFiles) {
  const std::vector<std::string> interpreted = run("", "--cpu interpreter");
  EXPECT_EQ(first_difference(run("", "--cpu translator"), interpreted), "");
  EXPECT_EQ(first_difference(run("--cpu translator", ""), interpreted), "");
  EXPECT_EQ(first_difference(run("", ""), interpreted), "");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CpuOption,
    ::testing::Values(
        Command{"show",
                "--headless --keys 5Y --data " + assets,
                "--max-frames 300 --trace @/t.tsv --wav @/t.wav",
                {"t.tsv", "t.wav"}},
        // The whole song, to its end.
        Command{"mod", "mod " + assets + "/physical.mod", "--wav @/m.wav", {"m.wav"}},
        Command{"picture", "picture " + assets + "/pilo.lbm", "--png @/p.png", {"p.png"}},
        Command{"font", "font " + assets + "/tuvikko.ff2", "--png @/f.png", {"f.png"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the translator cannot run (here: a file-size limit below its code buffer), the
// interpreter runs the show all the same; with --verbose a line on standard error says why, once.
TEST(CpuOptionFallback, TheInterpreterRunsAndVerboseSaysSoOnce) {
  const auto limited = [](const std::string& extra) {
    return test_support::run_shell("(ulimit -f 8; " + test_support::tumka_path() +
                                   " --headless --keys 5Y --max-frames 50 --data " + assets +
                                   extra + " </dev/null) 2>&1");
  };
  const test_support::CommandResult verbose = limited(" --verbose"), quiet = limited("");
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(quiet.status, 0);
  const std::string line = "the translator cannot run here";
  const size_t at = verbose.out.find(line);
  ASSERT_NE(at, std::string::npos) << verbose.out;
  EXPECT_EQ(verbose.out.find(line, at + 1), std::string::npos) << verbose.out;
  EXPECT_EQ(quiet.out.find(line), std::string::npos) << quiet.out;
}

TEST(CpuOptionNames, AnEngineOfAnotherNameIsRefused) {
  EXPECT_NE(
      test_support::run_tumka("--cpu jit --headless --max-frames 1 </dev/null >/dev/null 2>&1")
          .status,
      0);
  EXPECT_NE(test_support::run_tumka("mod x.mod --cpu fast >/dev/null 2>&1").status, 0);
}

}  // namespace
