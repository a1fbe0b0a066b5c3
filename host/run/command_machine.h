#pragma once
// The machine a subcommand loads one file on: its data folder is the file's folder (the loaders
// get the bare name), its CPU runs on the engine --cpu chose (or the one given, for a machine
// that runs no machine code worth translating), what the program says goes to a CommandSink,
// and it is bound for the show's code while it lives.
#include <filesystem>
#include <string>

#include "host/run/command_sink.h"
#include "host/run/cpu_option.h"
#include "pc/machine.h"

namespace host {

class CommandMachine {
 public:
  explicit CommandMachine(const std::filesystem::path& file, pc::CpuEngine engine = chosen_engine())
      : machine(config_for(file, engine)), name_(file.filename().string()), binding_(machine) {
    machine.set_host(&sink);
    note_engine(machine);
  }
  CommandMachine(const CommandMachine&) = delete;
  CommandMachine& operator=(const CommandMachine&) = delete;

  // The file's name as the loaders open it from the data folder.
  const char* file_name() const { return name_.c_str(); }

  CommandSink sink;
  pc::Machine machine;

 private:
  static pc::MachineConfig config_for(const std::filesystem::path& file, pc::CpuEngine engine) {
    pc::MachineConfig config;
    config.data_dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    config.engine = engine;
    return config;
  }

  std::string name_;
  pc::MachineBinding binding_;
};

}  // namespace host
