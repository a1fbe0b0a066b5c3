/*
 * Turns the first SIGINT or SIGTERM into a stored exit status that work polls through requested()
 * or throw_if_requested(). A second signal cleans up and exits from inside the handler.
 */
#include "host/terminal/stop_signals.h"

#include <unistd.h>

#include <csignal>

#include "host/base/exit_status.h"
#include "host/files/output_file.h"
#include "host/terminal/terminal.h"

namespace host {

namespace {

volatile sig_atomic_t requested_status = 0;
int installed = 0;  // StopSignals objects alive

int status_of(int signal_number) {
  return signal_number == SIGTERM ? exit_status::terminated : exit_status::interrupted;
}

void on_stop_signal(int signal_number) {
  if (requested_status != 0) {
    restore_terminal();
    remove_unfinished_outputs();
    // _exit() runs no destructors or atexit handlers, hence the explicit cleanup before it.
    _exit(status_of(signal_number));
  }
  requested_status = status_of(signal_number);
}

void install(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGINT, SIGTERM}) sigaction(s, &action, nullptr);
}

}  // namespace

StopSignals::StopSignals() {
  // An inner object returns before the reset below, so a stop already requested is not forgotten.
  if (installed++ > 0) return;
  requested_status = 0;
  install(on_stop_signal);
}

StopSignals::~StopSignals() {
  if (--installed == 0) install(SIG_DFL);
}

int StopSignals::requested() {
  return requested_status;
}

void StopSignals::throw_if_requested() {
  if (requested_status != 0) throw Stopped{requested_status};
}

}  // namespace host
