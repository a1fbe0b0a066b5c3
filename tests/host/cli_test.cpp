// The tumka binary as a user runs it: exact console output, exit statuses, and what it says
// when it cannot go on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/base/cp437.h"
#include "show/show_main.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Result = test_support::CommandResult;

Result run(const std::string& args) {
  return test_support::run_tumka(args);
}

const std::string menu = host::cp437_to_utf8(std::string("\n") + show::show_menu_text);
const std::string question = host::cp437_to_utf8(show::question_text);
const std::string assets = std::string(TUMKA_SOURCE_DIR) + "/assets";

// A scratch folder for the test, removed after it.
class Scratch {
 public:
  // The show's data with `damaged` (if any) replaced by `bytes`.
  fs::path data(const std::string& damaged = "", const std::string& bytes = "") const {
    const fs::path data = dir / "data";
    fs::create_directories(data);
    for (const char* name : show::data_files) fs::copy_file(assets + "/" + name, data / name);
    if (!damaged.empty()) std::ofstream(data / damaged, std::ios::binary) << bytes;
    return data;
  }
  test_support::ScratchFolder scratch{"cli"};
  const fs::path& dir = scratch.path();
};

TEST(Cli, EscAtTheMenuPrintsTheFramedMenuAndExits27) {
  const Result r = run("--headless --keys '\\e' </dev/null");
  EXPECT_EQ(r.status, 27);
  EXPECT_EQ(r.out, menu);
  EXPECT_EQ(r.err, "");
}

TEST(Cli, IgnoredKeysThenEscAtTheQuestion) {
  const Result r = run("--headless --keys '0a1\\e' </dev/null");
  EXPECT_EQ(r.status, 27);
  EXPECT_EQ(r.out, menu + question);
}

TEST(Cli, KeysRunningOutAtTheMenuEndTheRunWithAMessage) {
  EXPECT_EQ(run("--headless --keys 0 </dev/null").status, 3);
}

// Every usage error ends with 2 and a line that names what was wrong; nothing runs.
TEST(Cli, UsageErrorsExitWithTwo) {
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"--bogus", "--bogus"},
      {"stray", "stray"},
      {"--max-frames 0", "--max-frames: '0' is not a whole number from 1 to 1000000000"},
      {"--max-frames -1", "--max-frames: '-1'"},
      {"--max-frames 99999999999999999999", "--max-frames: '99999999999999999999'"},
      {"--max-frames 12x", "--max-frames: '12x'"},
      {"--scale 9", "--scale: '9' is not a whole number from 1 to 8"},
      {"--screenshot 12", "--screenshot: '12' is not FRAME:FILE.png: no colon"},
      {"--screenshot abc:x.png", "FRAME is not a whole number"},
      {"--screenshot -5:x.png", "FRAME is not a whole number"},
      {"--screenshot 5junk:x.png", "FRAME is not a whole number"},
      {"--screenshot 5:", "nothing after the colon"},
      {"--key-at 99999999999999999999:a", "FRAME is past 1000000000"},
      {"--key-at 5:escape", "KEY is one character, esc, space or enter"},
      {"--keys '5Y\\'", "--keys: a lone backslash at the end"},
      {"--keys '\\q'", "--keys: unknown escape \\q"},
      {"mod", "FILE is required"},
      {"mod x.mod --rate 44100", "--rate: '44100' is not a whole number from 4096 to 22527"},
      {"mod x.mod --rate 4095", "--rate: '4095'"},
      {"mod x.mod --seconds 0", "--seconds: '0' is not a number above 0 and at most 86400"},
      {"mod x.mod --seconds 1e16", "--seconds: '1e16'"},
      {"mod x.mod --seconds nan", "--seconds: 'nan'"},
      {"mod x.mod --seconds -1", "--seconds: '-1'"},
      {"mod a.mod b.mod --wav x.wav", "--wav and --timeline take one module"},
      {"mod x.mod --wav-rate 22050 --wav x.wav", "--wav-rate: '22050' is not 44100 or 48000"},
      {"mod x.mod --loop inf --wav x.wav", "--loop inf with --wav or --timeline needs --seconds"},
      {"mod x.mod --loop 2x", "--loop: '2x'"},
      {"--wav ''", "--wav: an empty path"},
      {"--trace ''", "--trace: an empty path"},
      {"--frames-dir ''", "--frames-dir: an empty path"},
      {"--data '' --headless", "--data: an empty path"},
      {"--screenshot 5:shot.jpg",
       "--screenshot 5:shot.jpg: the picture is PNG, its name must end in .png"},
      {"--screenshot 5:a.png --screenshot 5:b.png",
       "--screenshot: frame 5 is given twice (a.png, b.png)"},
      {"--screenshot 5:a.png --screenshot 6:./a.png", "both write ./a.png"},
      {"--trace out.x --wav ./out.x", "--wav and --trace both write ./out.x: one would be lost"},
      {"picture x.lbm", "--png is required"},
      {"--data /nonexistent --headless --keys '\\e'",
       "tumka: /nonexistent/physical.mod: No such file or directory (see --data)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = run(std::string(c.args) + " </dev/null");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(Cli, HelpListsTheExitStatusesAndVersionSaysWhichOne) {
  const Result help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Exit statuses:"), std::string::npos);
  EXPECT_NE(help.out.find("  27  Esc at the menu or the question"), std::string::npos);
  const Result mod_help = run("mod --help");
  EXPECT_EQ(mod_help.status, 0);
  EXPECT_NE(mod_help.out.find("4096 to 22527"), std::string::npos);
  const Result version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tumka ", 0), 0u);
}

// --help and --version are the command's whole output: lost on a full disk, that is a failure.
TEST(Cli, HelpAndVersionToAFullStandardOutputEndWithSeven) {
  for (const char* args : {"--help", "--version", "mod --help"}) {
    SCOPED_TRACE(args);
    const Result r = run(std::string(args) + " >/dev/full");
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.err, "tumka: cannot write standard output: No space left on device\n");
  }
}

// Before the menu, the module is checked with the loader's own rules: one it cannot play is
// named with the reason and nothing runs; one whose samples are cut short plays after a warning.
TEST(Cli, AModuleTheShowCannotUseIsNamedBeforeTheMenu) {
  const std::string module = std::string(TUMKA_SOURCE_DIR) + "/assets/physical.mod";
  std::ifstream in(module, std::ios::binary);
  const std::string whole{std::istreambuf_iterator<char>(in), {}};
  std::string noise(9000, '\0');
  uint32_t seed = 1;
  for (char& c : noise) c = char((seed = seed * 1103515245 + 12345) >> 16);
  std::string empty = whole;
  empty[950] = 0;                                                    // song length 0
  std::string huge = whole.substr(0, 1084 + 1024 * 20);              // headers and patterns
  for (int i = 0; i < 31; ++i) huge[20 + i * 30 + 22] = char(0x7F);  // 31 samples of 64 KB
  const struct {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"random bytes", noise, "physical.mod: the file ends inside its patterns: "},
      {"cut inside its patterns", whole.substr(0, 3000),
       "physical.mod: the file ends inside its patterns: "},
      {"an empty song", empty, "physical.mod: its song is empty (song length 0) (see --data)\n"},
      {"too large", huge, "physical.mod: too large for the show: loading it takes "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Scratch s;
    const fs::path data = s.data("physical.mod", c.bytes);
    const Result r = run("--headless --keys 5Y --data " + data.string() + " </dev/null");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tumka: " + (data / "physical.mod").string(), 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  const Scratch s;
  const fs::path data = s.data("physical.mod", whole.substr(0, whole.size() - 1000));
  const Result r = run("--headless --keys '\\e' --data " + data.string() + " </dev/null");
  EXPECT_EQ(r.status, 27);
  EXPECT_EQ(r.out, menu);
  EXPECT_EQ(r.err, "tumka: " + (data / "physical.mod").string() +
                       ": the file ends inside its sample data (" +
                       std::to_string(whole.size() - 1000) + " of " + std::to_string(whole.size()) +
                       " bytes): its samples are cut short\n");
}

// A screenshot that could not be written is found out before the run, as the trace is.
TEST(Cli, AnUnwritableScreenshotFolderIsFoundBeforeTheRun) {
  const Scratch s;
  const Result r = run("--headless --keys 5Y --screenshot 50:" + (s.dir / "none/a.png").string() +
                       " </dev/null");
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tumka: cannot write " + (s.dir / "none/a.png").string() + ": no folder " +
                       (s.dir / "none").string() + "\n");
}

// Before the menu: a data folder that lacks any of the seven files is named, and nothing runs.
TEST(Cli, EachMissingDataFileIsNamedBeforeTheMenu) {
  for (const char* name : show::data_files) {
    SCOPED_TRACE(name);
    const Scratch s;
    const fs::path data = s.data();
    fs::remove(data / name);
    const Result r = run("--headless --keys '\\e' --data " + data.string() + " </dev/null");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "tumka: " + (data / name).string() + ": No such file or directory (see --data)\n");
  }
  const Scratch s;
  const fs::path data = s.data();
  fs::remove(data / "pilo.lbm");
  fs::create_directory(data / "pilo.lbm");
  const Result r = run("--headless --keys '\\e' --data " + data.string() + " </dev/null");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("pilo.lbm: Is a directory (see --data)"), std::string::npos);
}

// Started from any folder, the show finds the project's data beside the program.
TEST(Cli, DefaultDataIsFoundBesideTheProgram) {
  const Scratch s;
  const Result r = run("--headless --keys '\\e' </dev/null; cd " + s.dir.string() + " && " +
                       test_support::tumka_path() + " --headless --keys '\\e' </dev/null");
  EXPECT_EQ(r.status, 27);
  EXPECT_EQ(r.out, menu + menu);
}

// A file the show's loader refuses while the show runs: the show goes on as it would (its
// console text unchanged), the file and the reason come on standard error, and the run ends
// with the status of a refused data file.
TEST(Cli, DataFilesRefusedWhileRunningAreReportedAndFailTheRun) {
  const struct {
    const char* file;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"naama.lbm", "FORM", "no CMAP chunk"},
      {"tuvikko.ff2", std::string("\x20", 1), "the file ends inside its 16 colours"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Scratch s;
    const fs::path data = s.data(c.file, c.bytes);
    const Result r =
        run("--headless --keys 5Y --max-frames 20 --data " + data.string() + " </dev/null");
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.out, menu + question);
    EXPECT_EQ(r.err, "tumka: " + (data / c.file).string() + ": " + c.reason + "\n");
  }
}

TEST(Cli, ScreenshotsNeverReachedFailTheRun) {
  const Scratch s;
  const fs::path shot = s.dir / "late.png";
  const Result r =
      run("--headless --keys 5Y --max-frames 5 --screenshot 3:" + (s.dir / "early.png").string() +
          " --screenshot 900:" + shot.string() + " </dev/null");
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.err, "tumka: --screenshot 900:" + shot.string() +
                       " not written: the run ended after frame 4\n");
  EXPECT_TRUE(fs::exists(s.dir / "early.png"));
  EXPECT_FALSE(fs::exists(shot));
}

// `make run` ends as the show does: after Esc at the menu make says nothing and succeeds; a
// failure stays a failure. Without a display it says in one line how to run the show anyway.
TEST(Cli, MakeStartsTheShowWithoutComplainingAboutEsc) {
  const Scratch s;
  std::ofstream(s.dir / "tumka") << "#!/bin/sh\nexit $FAKE_STATUS\n";
  fs::permissions(s.dir / "tumka", fs::perms::owner_all);
  for (const int status : {0, 27, 3, 8}) {
    SCOPED_TRACE(status);
    // A make of its own, as a user starts it: not a part of the make that may be running the
    // tests (whose jobserver it would complain of).
    const std::string cmd = "FAKE_STATUS=" + std::to_string(status) +
                            " env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C " +
                            TUMKA_SOURCE_DIR +
                            " --no-print-directory start BUILD=" + s.dir.string() + " 2>&1";
    std::FILE* p = popen(cmd.c_str(), "r");
    std::string said;
    char buf[256];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) said.append(buf, n);
    const int raw = pclose(p);
    EXPECT_EQ(WEXITSTATUS(raw) == 0, status != 3);
    EXPECT_EQ(said.find("Error") == std::string::npos, status != 3) << said;
    if (status == 8) {
      EXPECT_EQ(said,
                "make run: no display here: use make run ARGS='--headless --keys 5Y', or run it "
                "on a display\n");
    }
  }
}

}  // namespace
