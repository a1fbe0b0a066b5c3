// The start-up menu and question, driven through the machine's keyboard buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/data_segment.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "show/show_main.h"
#include "tests/support/test_machine.h"

namespace {

struct Key {
  // The scan code matters to these tests only when ascii is 0: the show then reads 0 first and the
  // scan code as a second key.
  uint8_t ascii, scan;
};

// Types its keys as the show asks for them and records the console.
class ScriptedConsole : public pc::HostSink {
 public:
  ScriptedConsole(pc::Machine& m, std::vector<Key> keys) : machine_(m), keys_(std::move(keys)) {}
  void console_write(std::string_view s) override { output += s; }
  // Hands over one key per request, in script order. Returning false once the script is used up is
  // how a run that still wants input gets stopped instead of waiting for ever.
  bool need_key() override {
    if (next_ >= keys_.size()) return false;
    machine_.bios.push_key(keys_[next_].ascii, keys_[next_].scan);
    ++next_;
    return true;
  }
  std::string output;

 private:
  pc::Machine& machine_;
  std::vector<Key> keys_;
  size_t next_ = 0;
};

// How one run ended. The status stays -1 when the keys ran out, since neither a return from the
// show nor a process exit then supplied one.
struct MenuRun {
  int status = -1;
  bool ran_out_of_keys = false;
  std::string output;
  uint16_t fast_machine = 0;
};

// Plays the keys through show::main() on a fresh machine and turns each of the three endings
// (return, keys used up, process exit) into a MenuRun, so no test has to catch anything.
MenuRun run_menu(std::vector<Key> keys) {
  test_support::TestMachine t;  // no data files: the music's start-up finds no module
  ScriptedConsole console(t.machine(), std::move(keys));
  t.machine().set_host(&console);
  fast_machine = 7;  // neither answer yet
  MenuRun r;
  try {
    r.status = show::main();
  } catch (const pc::NoMoreInput&) {
    r.ran_out_of_keys = true;
  } catch (const pc::ProgramExit& e) {
    r.status = e.status;  // the music's start ends the process when the module is missing
  }
  // Copied after the try block so that they are filled in whichever way the run ended, and while
  // the machine still exists.
  r.output = console.output;
  r.fast_machine = fast_machine;
  return r;
}

const std::string menu = std::string("\n") + show::show_menu_text;

TEST(Menu, TextIsTenFramedLinesOf29Characters) {
  // Code page 437: the double-line box corners, sides and bars.
  const auto bars = [](int n) { return std::string(size_t(n), '\xCD'); };
  // The inside must be 27 characters, which the two sides bring to 29; the divider row gets there
  // with 25 bars and a space at each end.
  const auto framed = [](const std::string& inside) {
    return std::string("\xBA").append(inside).append("\xBA");
  };
  const std::string lines[10] = {
      std::string("\xC9").append(bars(27)).append("\xBB"),
      framed("  TUMKA for Tarlund party  "),
      framed("        By Velk/Zub        "),
      framed(std::string(" ").append(bars(25)).append(" ")),
      framed("   1 -  8000  4   - 16000  "),
      framed("   2 - 10000  5   - 21000  "),
      framed("   3 - 13000  ESC - Guit   "),
      framed(std::string(27, ' ')),
      framed("   (Selegt sampling reit)  "),
      std::string("\xC8").append(bars(27)).append("\xBC"),
  };
  std::string expected;
  for (const std::string& line : lines) {
    // Checks the table in this test, so a row typed at the wrong width is named here before the
    // whole texts are compared.
    ASSERT_EQ(line.size(), 29u) << line;
    expected += line + "\n";
  }
  EXPECT_EQ(std::string(show::show_menu_text), expected);
  EXPECT_EQ(std::string(show::question_text), std::string("\n ")
                                                  .append(bars(3))
                                                  .append(" Is joor masiin fasd? Y/N ")
                                                  .append(bars(3))
                                                  .append(" \n"));
}

TEST(Menu, EscQuitsWith27AfterTheMenuOnly) {
  const MenuRun r = run_menu({{0x1B, 0x01}});
  EXPECT_EQ(r.status, 27);
  EXPECT_EQ(r.output, menu);
}

TEST(Menu, IgnoredKeysPrintNothingAndTheNextValidKeyWorks) {
  // The first four keys are ignored, '1' picks a rate and brings up the question, and Esc leaves
  // from there. One menu and one question in the output show that nothing was printed again for
  // the ignored keys.
  const MenuRun r =
      run_menu({{'0', 0x0B}, {'6', 0x07}, {'a', 0x1E}, {0x0D, 0x1C}, {'1', 0x02}, {0x1B, 0x01}});
  EXPECT_EQ(r.status, 27);
  EXPECT_EQ(r.output, menu + show::question_text);
}

TEST(Menu, TwoByteKeysCountAsTwoKeys) {
  // Extended keys give 0 and then the scan code: scan 1Bh acts as Esc at the menu ...
  EXPECT_EQ(run_menu({{0x00, 0x1B}}).status, 27);
  // ... and scan 31h as "1".
  const MenuRun r = run_menu({{0x00, 0x31}, {0x1B, 0x01}});
  EXPECT_EQ(r.output, menu + show::question_text);
}

TEST(Question, OnlyUpperCaseAnswersOrEscCount) {
  // '5' gets past the menu; the lower-case letters must then leave fast_machine at the 7 that
  // run_menu stored.
  const MenuRun esc = run_menu({{'5', 0x06}, {'y', 0x15}, {'n', 0x31}, {0x1B, 0x01}});
  EXPECT_EQ(esc.status, 27);
  EXPECT_EQ(esc.output, menu + show::question_text);
  EXPECT_EQ(esc.fast_machine, 7);

  EXPECT_EQ(run_menu({{'5', 0x06}, {'y', 0x15}, {'Y', 0x15}}).fast_machine, 1);
  EXPECT_EQ(run_menu({{'3', 0x04}, {'N', 0x31}}).fast_machine, 0);
}

TEST(Menu, RateTable) {
  const std::pair<int, uint16_t> cases[] = {{'1', 8000},  {'2', 10000}, {'3', 13000}, {'4', 16000},
                                            {'5', 21000}, {'0', 0},     {'6', 0},     {'Y', 0}};
  // A key that is no menu choice gives rate 0. The cast makes a failure show the key's character,
  // not its number.
  for (const auto& [key, rate] : cases) EXPECT_EQ(show::rate_for_key(key), rate) << char(key);
}

}  // namespace
