#pragma once
// The machine's front-end for a subcommand: it keeps the program's console text (the loaders'
// own messages, which are not the data the subcommand writes) and the first reason a loader
// gave for refusing a file.
#include <string>
#include <string_view>

#include "host/base/cp437.h"
#include "pc/host_sink.h"

namespace host {

class CommandSink : public pc::HostSink {
 public:
  void console_write(std::string_view cp437) override { console += cp437_to_utf8(cp437); }
  void file_refused(std::string_view, std::string_view why) override {
    if (reason.empty()) reason = why;
  }
  std::string console, reason;
};

}  // namespace host
