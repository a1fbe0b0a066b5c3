/*
 * Turns option text into numbers and FRAME:VALUE pairs, or throws UsageError with the option, the
 * quoted text and what was wanted. The number parsers first test the characters with all_digits,
 * because the library conversions alone would stop at trailing text or take forms such as 1e5;
 * then they check the conversion and the range. check_input_file only opens a file and closes it
 * again, so nothing stays open after the check.
 */
#include "host/base/options.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "pc/host_file.h"

namespace host {

namespace {

bool all_digits(std::string_view text) {
  // Without this an empty text would pass the loop and count as a number.
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

}  // namespace

uint64_t parse_whole(std::string_view text, uint64_t min, uint64_t max, std::string_view option) {
  uint64_t value = 0;
  const bool digits = all_digits(text);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too big for 64 bits gives an error and leaves value at 0, which the range alone would
  // accept when min is 0.
  if (!digits || error != std::errc() || end != text.data() + text.size() || value < min ||
      value > max)
    throw UsageError(std::string(option) + ": " + quoted(text) + " is not a whole number from " +
                     std::to_string(min) + " to " + std::to_string(max));
  return value;
}

double parse_positive_decimal(std::string_view text, double max, std::string_view option) {
  const size_t point = text.find('.');
  // Digits must come before the point but may be missing after it: "2." and "2.5" pass, ".5" and
  // "1.2.3" do not.
  const bool decimal = all_digits(text.substr(0, point)) &&
                       (point == std::string_view::npos || text.size() == point + 1 ||
                        all_digits(text.substr(point + 1)));
  // strtod, not from_chars, which not every C++ library has for floating point (the page's
  // build's has not); only digits and one point reach it, so its locale has no say.
  const std::string number(text);
  char* end = nullptr;
  const double value = decimal ? std::strtod(number.c_str(), &end) : 0;
  if (!decimal || end != number.c_str() + number.size() || !(value > 0) || !(value <= max)) {
    char bound[32];
    std::snprintf(bound, sizeof bound, "%g", max);
    throw UsageError(std::string(option) + ": " + quoted(text) +
                     " is not a number above 0 and at most " + bound);
  }
  return value;
}

FramePair parse_frame_pair(std::string_view text, std::string_view option, std::string_view form) {
  const size_t colon = text.find(':');
  const auto refuse = [&](const std::string& why) {
    return UsageError(std::string(option) + ": " + quoted(text) + " is not " + std::string(form) +
                      ": " + why);
  };
  if (colon == std::string_view::npos) throw refuse("no colon");
  if (colon + 1 == text.size()) throw refuse("nothing after the colon");
  const std::string_view frame = text.substr(0, colon);
  if (!all_digits(frame)) throw refuse("FRAME is not a whole number");
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(frame.data(), frame.data() + frame.size(), value);
  if (error != std::errc() || end != frame.data() + frame.size() || value > max_frame)
    throw refuse("FRAME is past " + std::to_string(max_frame));
  // Only the first colon splits, so "12:a:b" gives 12 and "a:b".
  return {value, std::string(text.substr(colon + 1))};
}

void check_input_file(const std::string& file) {
  const pc::HostFile opened = pc::open_regular_file(file);
  if (!opened.file) throw UsageError(file + ": " + opened.error);
  std::fclose(opened.file);
}

}  // namespace host
