#pragma once
// The page's view of a show run. Frames wait in a ring until the page draws them, at the moment
// the sound reaches them; keys and controls come from the page's handlers; the sound goes to a
// WebAudio context at the card's rate; and waiting hands the browser its turn (the machine's
// stack is set aside meanwhile, see host/web/CMakeLists.txt). The page's side is page.js.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "host/base/keys.h"
#include "host/run/live_view.h"
#include "pc/machine.h"

namespace host {

// What the page's handlers asked for since the program last looked: they run while the
// program waits, so it is kept until the next poll.
struct PageRequests {
  std::deque<Key> keys;
  bool pause = false, stop = false;
};
PageRequests& page_requests();

// The frames made lately, for the page to draw when their moment comes.
class PageScreen {
 public:
  static constexpr int slots = 16;
  // Keeps a copy of frame `number`; returns its slot.
  int keep(uint64_t number, const pc::FrameImage& frame);
  // Hands the page the frame of `slot`, enlarged by whole pixels for a picture of width x
  // height, if the slot still holds frame `number`.
  bool draw(int slot, uint64_t number, int width, int height);
  // The page saves the frame last drawn as the page shows it, as the window's F12 does.
  void save_picture() const;

 private:
  struct Slot {
    uint64_t number = 0;
    pc::FrameImage frame;
  };
  std::array<Slot, slots> ring_;
  int next_ = 0;
  pc::FrameImage shown_;
  int shown_width_ = 0, shown_height_ = 0;
  std::vector<uint32_t> texture_;
};
PageScreen& page_screen();

// Sound through the page's WebAudio context, which runs at the rate of what it plays.
class PageAudio : public AudioSink {
 public:
  // Opens once the card plays, at the card's rate (to the nearest hertz).
  explicit PageAudio(const pc::Dsp& card);
  // Opens at once.
  explicit PageAudio(int rate_hz);
  ~PageAudio() override;
  PageAudio(const PageAudio&) = delete;
  PageAudio& operator=(const PageAudio&) = delete;
  int rate_hz() const override;
  void queue(const std::vector<int16_t>& samples) override;
  double queued_seconds() const override;
  void pause(bool paused) override;

 private:
  void open(int rate_hz) const;

  const pc::Dsp* card_ = nullptr;
  mutable int rate_hz_ = 0;
};

class PageView : public LiveView {
 public:
  // An unpaced view runs the machine as fast as it goes, without sound, and only lets the
  // browser have its turn at every frame.
  PageView(const pc::Machine& machine, bool unpaced);

  void present(const pc::FrameInfo& info, const pc::FrameImage& frame) override;
  ViewInput poll() override;
  std::vector<Key> keys_now() override;
  void save_picture() override { page_screen().save_picture(); }
  void set_paused(bool paused) override;
  std::unique_ptr<AudioSink> open_audio() override;
  void wait(std::chrono::nanoseconds time) override;

 private:
  const pc::Machine& machine_;
  bool unpaced_;
  bool paused_ = false;
};

// Lets the browser run its events once, at once (no timer), while the program's stack waits.
void page_yield();

}  // namespace host
