#pragma once
// What a show run that someone watches is shown on, heard through and typed at, and how real
// time passes for it: the SDL window with its audio device and the terminal (host/sdl), or the
// page (host/web). The show's host calls it at every frame; a headless run has none.
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/base/keys.h"
#include "pc/vga/vga.h"

namespace host {

// An unsigned 8-bit sample (the DAC's and the mixer's) as a 16-bit signed one.
inline int16_t pcm_of_u8(uint8_t value) {
  return int16_t((int(value) - 128) * 256);
}

// A sound device fed by queueing 16-bit signed mono samples, which plays them in real time.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // The rate it plays at; 0 while it waits to open at the rate the card plays (once the card
  // has started, it is open).
  virtual int rate_hz() const = 0;
  virtual void queue(const std::vector<int16_t>& samples) = 0;
  // Queued and not yet played.
  virtual double queued_seconds() const = 0;
  // Stops playing what is queued, or goes on.
  virtual void pause(bool paused) = 0;
};

// What the user did since the view was last asked.
struct ViewInput {
  std::vector<Key> keys;    // for the show
  bool pause = false;       // pause, or resume
  bool screenshot = false;  // a picture of what the view shows
};

class LiveView {
 public:
  virtual ~LiveView() = default;

  // Shows the frame that just ended.
  virtual void present(const pc::FrameInfo& info, const pc::FrameImage& frame) = 0;
  // Keys for the show and the view's own controls since the last call. May throw WindowClosed
  // (host/run/outcome.h) when the user has closed the view.
  virtual ViewInput poll() = 0;
  // Keys typed since the last call, for a program waiting for one between frames; the
  // controls wait for the next poll().
  virtual std::vector<Key> keys_now() = 0;
  // Keeps a picture of what the view shows, 4:3 (F12); one that cannot be kept is reported
  // and the show goes on.
  virtual void save_picture() = 0;
  virtual void set_paused(bool paused) = 0;
  // The sound device, opened once for the run; null when there is none (the run is then paced
  // by the clock). A device that cannot be opened is reported and gives null.
  virtual std::unique_ptr<AudioSink> open_audio() = 0;
  // Lets this much real time pass before the machine goes on.
  virtual void wait(std::chrono::nanoseconds time) = 0;
};

}  // namespace host
