#pragma once
// Strict option values for every command: whole numbers in a range, decimal seconds, and
// FRAME:VALUE pairs. Anything else (a sign, a fraction, trailing text, a value out of range) is
// refused with a plain message, and the command line ends with the usage status.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// CLI11's classes by name only: its header is heavy, and most users of these parsers do not
// build a command line (whole_option.h and the commands include it).
namespace CLI {
class App;
}  // namespace CLI

namespace host {

// A value on the command line that cannot be used; the message names the option.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest frame number any option takes: about 165 days of frames, far past any show.
inline constexpr uint64_t max_frame = 1'000'000'000;

// Decimal digits only, from `min` to `max`. `option` names the value in the message.
uint64_t parse_whole(std::string_view text, uint64_t min, uint64_t max, std::string_view option);
// Digits with at most one decimal point, above 0 and at most `max`.
double parse_positive_decimal(std::string_view text, double max, std::string_view option);

// FRAME:VALUE: a frame number from 0 to max_frame, a colon, and a VALUE that is not empty.
// `form` is how the option's value is written ("FRAME:FILE.png"), for the message.
struct FramePair {
  uint64_t frame;
  std::string value;
};
FramePair parse_frame_pair(std::string_view text, std::string_view option, std::string_view form);

// Throws UsageError "FILE: reason" unless `file` can be opened as a regular file.
void check_input_file(const std::string& file);

// A subcommand and the work it does once the whole command line has parsed: its exit status.
struct Subcommand {
  CLI::App* app;
  std::function<int()> run;
};

}  // namespace host
