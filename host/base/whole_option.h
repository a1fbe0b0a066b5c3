#pragma once
// An option of a command whose value is a whole number in a range (options.h's parse_whole).
#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "host/base/options.h"

namespace host {

// An option whose value goes through parse_whole into `target`.
template <typename T>
CLI::Option* add_whole_option(CLI::App& app, const std::string& name, T& target, uint64_t min,
                              uint64_t max, const std::string& help) {
  const std::string option = name.substr(0, name.find(','));
  return app
      .add_option_function<std::string>(
          name,
          [&target, min, max, option](const std::string& text) {
            target = T(parse_whole(text, min, max, option));
          },
          help + " (" + std::to_string(min) + " to " + std::to_string(max) + ")")
      ->type_name("N");
}

}  // namespace host
