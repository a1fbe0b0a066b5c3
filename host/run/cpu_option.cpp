/*
 * Holds the process-wide choice of CPU engine and the verbose flag, which the command-line parser
 * writes straight into this file's variables. The other functions read them, so they give the
 * defaults until parsing is done.
 */
#include "host/run/cpu_option.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

namespace host {

namespace {

std::string engine_name =
    pc::Cpu::default_engine() == pc::CpuEngine::translator ? "translator" : "interpreter";
bool verbose_asked = false;
bool noted = false;

}  // namespace

void add_cpu_options(CLI::App& app) {
  // The transform replaces what was typed with the listed spelling, so "Interpreter" is stored as
  // "interpreter" and the exact comparison in chosen_engine() holds.
  app.add_option("--cpu", engine_name,
                 "How the emulated CPU runs the machine code: interpreter, or translator (to "
                 "host code, x86-64 only; the same machine, faster)")
      ->type_name("ENGINE")
      ->transform(CLI::IsMember({"interpreter", "translator"}, CLI::ignore_case))
      ->capture_default_str();
  app.add_flag("--verbose", verbose_asked,
               "Say on standard error what the machine does otherwise than asked (a translator "
               "that cannot run here)");
  // The subcommands pass these on to here, whether made before or after.
  app.fallthrough();
  // The empty filter returns all subcommands, not just those parsed; ones added later inherit the
  // setting from `app`.
  for (CLI::App* sub : app.get_subcommands({})) sub->fallthrough();
}

pc::CpuEngine chosen_engine() {
  return engine_name == "interpreter" ? pc::CpuEngine::interpreter : pc::CpuEngine::translator;
}

void note_engine(const pc::Machine& machine) {
  // A call that prints nothing leaves `noted` unset, so a later machine can still report its
  // refusal.
  if (!verbose_asked || noted || machine.engine_refused().empty()) return;
  noted = true;
  std::cerr << "tumka: the translator cannot run here (" << machine.engine_refused()
            << "); the interpreter runs the machine code\n";
}

bool verbose() {
  return verbose_asked;
}

}  // namespace host
