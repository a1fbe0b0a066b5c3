/*
 * Notes SIGINT or SIGTERM in a flag that caught() reads, leaving the reaction to the code that
 * polls it.
 */
#include "host/stop_signals.h"

#include <csignal>
#include <initializer_list>

namespace host {

namespace {

volatile std::sig_atomic_t caught_signal = 0;

void on_stop_signal(int signal_number) {
  caught_signal = signal_number;
}

void set_handler(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGINT, SIGTERM}) sigaction(s, &action, nullptr);
}

}  // namespace

StopSignals::StopSignals() {
  caught_signal = 0;
  // SA_RESETHAND brings the default action back once a signal is delivered, so a repeat of it ends
  // the process.
  set_handler(on_stop_signal, SA_RESETHAND);
}

StopSignals::~StopSignals() {
  set_handler(SIG_DFL, 0);
}

int StopSignals::caught() {
  return caught_signal;
}

}  // namespace host
