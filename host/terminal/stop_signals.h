#pragma once
// Ctrl-C (SIGINT) and SIGTERM as requests to stop. The first one is noted, and the command stops
// at its next safe point with 130 or 143, its terminal restored and its output files finished;
// a second one ends the process at once, the terminal restored. The window and the audio device
// tell SDL to leave these signals alone (it would turn them into a window close, or swallow them
// while playing sound).
namespace host {

// A stop requested by a signal, thrown from a safe point; `status` is the exit status.
struct Stopped {
  int status;
};

class StopSignals {
 public:
  // Objects nest: the outermost one installs the handlers and takes them away, so a command
  // that has work of its own around a run (tumka record's file) keeps its stop request.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The exit status a signal asked for (130, 143), or 0 while none came.
  static int requested();
  // Throws Stopped when a signal asked to stop.
  static void throw_if_requested();
};

}  // namespace host
