#pragma once
// SIGINT and SIGTERM caught instead of ending the process, while an object of this class
// lives: long work looks at caught() and stops cleanly. A second such signal ends the process
// at once, as usual.
namespace host {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal that came, or 0.
  static int caught();
};

}  // namespace host
