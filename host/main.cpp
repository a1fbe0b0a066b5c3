// tumka: the show on an emulated PC, and the tools around it.
#include <CLI/CLI.hpp>
#include <iostream>

#include "host/keys.h"
#include "host/show_host.h"
#include "pc/cpu/cpu.h"

int main(int argc, char** argv) {
  CLI::App app{"TUMKA: the show on an emulated PC, and the tools around it."};
  app.set_help_flag("-h,--help", "Print this help and exit");

  host::RunOptions run;
  std::string keys;
  std::vector<std::string> keys_at;
  app.add_option("--data", run.data_dir, "Directory the show reads its files from")
      ->capture_default_str();
  app.add_option("--keys", keys, "Keys typed as the show asks for them (\\e Esc, \\r Enter)");
  app.add_option("--key-at", keys_at, "FRAME:KEY typed at the start of display frame FRAME");
  app.add_flag("--headless", run.headless, "No window and no audio; as fast as it goes");
  app.add_option("--max-frames", run.max_frames, "Stop after N frames");

  CLI11_PARSE(app, argc, argv);

  try {
    run.scripted_keys = host::parse_key_script(keys);
    for (const std::string& spec : keys_at) {
      const auto k = host::parse_key_at(spec);
      if (!k) throw std::invalid_argument("--key-at wants FRAME:KEY, got '" + spec + "'");
      run.keys_at.push_back(*k);
    }
    return host::run_show(run);
  } catch (const pc::CpuError& e) {
    std::cerr << "tumka: the emulated CPU stopped: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "tumka: " << e.what() << "\n";
    return 2;
  }
}
