// The one map from whatever ends a command to its exit status and its line on standard error:
// the numbers are written out here as the README lists them, so a status that moves in the
// code fails here.
#include "host/run/outcome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <string>

#include "host/base/exit_status.h"
#include "host/base/options.h"
#include "host/files/output_file.h"
#include "host/terminal/stop_signals.h"
#include "pc/clib.h"
#include "pc/cpu/cpu.h"

namespace {

struct Ending {
  const char* name;
  std::function<void()> raise;
  int status;
  std::string said;  // what standard error gets, whole
};

const Ending endings[] = {
    {"program_exit", [] { throw pc::ProgramExit{27}; }, 27, ""},
    {"interrupted", [] { throw host::Stopped{130}; }, 130, ""},
    {"terminated", [] { throw host::Stopped{143}; }, 143, ""},
    {"frame_limit", [] { throw host::FrameLimitReached{}; }, 0, ""},
    {"window_closed", [] { throw host::WindowClosed{}; }, 0, ""},
    {"song_never_reaches_cue", [] { throw host::SongNeverReachesCue{}; }, 5, ""},
    {"frame_signal_lost", [] { throw host::FrameSignalLost{}; }, 4,
     "tumka: no frame signal for 5 s of machine time: the sound interrupt stopped\n"},
    {"no_more_input", [] { throw pc::NoMoreInput{}; }, 3,
     "tumka: the program waits for a key and no more input will come (give keys with --keys or "
     "--key-at)\n"},
    {"cpu_fault", [] { throw pc::CpuError("divide error at 2000:0004"); }, 10,
     "tumka: the emulated CPU stopped: divide error at 2000:0004\n"},
    {"output_lost", [] { throw host::OutputError("t.wav", "No space left on device"); }, 7,
     "tumka: cannot write t.wav: No space left on device\n"},
    {"no_display", [] { throw host::NoDisplay("no display to open a window on"); }, 8,
     "tumka: no display to open a window on; --headless runs without one\n"},
    {"out_of_memory", [] { throw std::bad_alloc(); }, 11, "tumka: out of memory\n"},
    {"usage", [] { throw host::UsageError("--scale: 9 is above 8"); }, 2,
     "tumka: --scale: 9 is above 8\n"},
    {"other_failure", [] { throw std::runtime_error("FILE: Is a directory"); }, 2,
     "tumka: FILE: Is a directory\n"},
};

class Outcome : public testing::TestWithParam<Ending> {};

TEST_P(Outcome, GivesItsStatusAndSaysWhyOnce) {
  const Ending& e = GetParam();
  testing::internal::CaptureStderr();
  int status = -1;
  try {
    e.raise();
  } catch (...) {
    status = host::exit_status_of_current_exception();
  }
  EXPECT_EQ(status, e.status);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), e.said);
}

INSTANTIATE_TEST_SUITE_P(Endings, Outcome, testing::ValuesIn(endings),
                         [](const testing::TestParamInfo<Ending>& i) { return i.param.name; });

// The README's table of statuses and the one --help prints are the same list.
TEST(ExitStatuses, TheReadmeListsExactlyTheStatusesOfHelp) {
  std::ifstream readme(std::string(TUMKA_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme) << "README.md not found";
  // Its rows "| N | ...", read without std::regex: instantiating that was most of this file's
  // compile time.
  std::set<int> listed;
  for (std::string line; std::getline(readme, line);) {
    const size_t end = line.find_first_not_of("0123456789", 2);
    if (line.rfind("| ", 0) == 0 && end != 2 && end != std::string::npos &&
        line.compare(end, 3, " | ") == 0)
      listed.insert(std::stoi(line.substr(2, end - 2)));
  }
  std::set<int> in_help;
  for (const auto& meaning : host::exit_status::meanings) in_help.insert(meaning.status);
  EXPECT_EQ(listed, in_help);
}

}  // namespace
