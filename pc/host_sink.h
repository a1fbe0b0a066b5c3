#pragma once
// What the machine tells its front-end and asks of it. The machine never knows whether a window,
// a terminal or a test is on the other side; every call has a harmless default.
#include <cstdint>
#include <span>
#include <string_view>

#include "pc/clock.h"
#include "pc/vga/vga.h"

namespace pc {

class HostSink {
 public:
  virtual ~HostSink() = default;
  // Bytes the program wrote to the DOS console, in code page 437.
  virtual void console_write(std::string_view) {}
  // A vertical retrace began; `frame` describes the frame that just ended. The host may render
  // it, pace to real time, feed scheduled keys and poll its input here.
  virtual void frame(const FrameInfo&) {}
  // DAC bytes: the first begins to sound at virtual time `first`, each next one a `period`
  // later. Only a host that hears_dac() is given them; for the others the card does not even
  // fetch them (asked once, when the machine is given the host).
  virtual bool hears_dac() const { return false; }
  virtual void dac_bytes(Nanos /*first*/, Nanos /*period*/, std::span<const uint8_t> /*bytes*/) {}
  // A console read found the keyboard buffer empty. The host may type keys into the BIOS
  // buffer (blocking until the user types, if it has a user) and returns true; false means no
  // key will ever come.
  virtual bool need_key() { return false; }
  // The console polled for a key and the buffer was empty: a chance to type a scripted key.
  virtual void key_polled() {}
  // The program could not use a data file: the host file `path` and why. The program itself
  // goes on as it would and may say nothing; this channel is how the front-end learns of it.
  virtual void file_refused(std::string_view /*path*/, std::string_view /*reason*/) {}
};

}  // namespace pc
