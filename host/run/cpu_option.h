#pragma once
// --cpu and --verbose, which every command takes (before or after its name): the engine its
// machine runs the machine code with, and a word on standard error when the translator that
// was asked for cannot run here.
#include "pc/machine.h"

namespace CLI {
class App;
}  // namespace CLI

namespace host {

// On the top-level `app`, for the show and for every subcommand.
void add_cpu_options(CLI::App& app);
// The engine for a command's MachineConfig.
pc::CpuEngine chosen_engine();
// Once the machine is made: with --verbose, says (once a run) why the translator is not running.
void note_engine(const pc::Machine& machine);
// Whether --verbose was given.
bool verbose();

}  // namespace host
