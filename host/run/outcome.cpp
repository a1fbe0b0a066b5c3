/*
 * Turns the exception in flight into an exit status by rethrowing it and letting the catch clauses
 * sort it by type. Endings that need an explanation go through said, which prints one line; the
 * others return their status silently.
 */
#include "host/run/outcome.h"

#include <iostream>
#include <new>
#include <stdexcept>
#include <string>

#include "host/base/exit_status.h"
#include "host/files/output_file.h"
#include "host/terminal/stop_signals.h"
#include "pc/clib.h"
#include "pc/cpu/cpu.h"

namespace host {

namespace {

// Hands the status back so that a catch clause can report and return in one statement.
int said(int status, const std::string& why) {
  std::cerr << "tumka: " << why << "\n";
  return status;
}

}  // namespace

int exit_status_of_current_exception() {
  try {
    // Rethrows the exception the caller is handling; with none being handled, this would call
    // std::terminate.
    throw;
  } catch (const pc::ProgramExit& e) {
    return e.status;
  } catch (const Stopped& e) {
    return e.status;
  } catch (const FrameLimitReached&) {
    return exit_status::ok;
  } catch (const WindowClosed&) {
    return exit_status::ok;
  } catch (const SongNeverReachesCue&) {
    return exit_status::song_never_reaches_cue;
  } catch (const FrameSignalLost&) {
    return said(exit_status::frame_signal_lost,
                "no frame signal for " + std::to_string(frame_signal_timeout_s) +
                    " s of machine time: the sound interrupt stopped");
  } catch (const pc::NoMoreInput& e) {
    return said(exit_status::no_more_keys,
                std::string(e.what()) + " (give keys with --keys or --key-at)");
  } catch (const pc::CpuError& e) {
    return said(exit_status::machine_fault, std::string("the emulated CPU stopped: ") + e.what());
  } catch (const OutputError& e) {
    return said(exit_status::output_failed, e.what());
  } catch (const NoDisplay& e) {
    return said(exit_status::no_display, std::string(e.what()) + "; --headless runs without one");
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its clause has to stay above the last one, or
    // running out of memory would end as a usage error. The same holds for NoDisplay, a
    // runtime_error.
    return said(exit_status::out_of_memory, "out of memory");
  } catch (const std::exception& e) {  // UsageError, or an input a library refused
    return said(exit_status::usage, e.what());
  }
}

}  // namespace host
