/*
 * Connects a running show to the browser page in both directions. Each presented frame is copied
 * into a ring and announced by slot and number, and the page later calls back to draw it if it is
 * still there. Key presses and controls gather in one shared request object while the program
 * sleeps, and polling empties it. The request object and the screen are single static instances,
 * because the page's exported calls and the view must reach the same ones.
 */
#include "host/web/page_view.h"

#include <emscripten.h>

#include <cmath>
#include <cstring>

#include "host/frames/frame_view.h"
#include "host/run/outcome.h"

// The page's side of these calls is the TumkaPage object of page.js; the machine's memory is
// handed over as views, without copies.
// clang-format off
EM_JS(void, js_frame_made, (int slot, double number), { TumkaPage.frameMade(slot, number); });
// The pointer serves as a byte offset into the heap, and each pixel takes four bytes.
EM_JS(void, js_put_texture, (const uint32_t* pixels, int width, int height), {
  TumkaPage.putTexture(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
                       width, height);
});
EM_JS(void, js_save_picture, (const uint32_t* pixels, int width, int height), {
  TumkaPage.savePicture(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
                        width, height);
});
EM_JS(void, js_paused, (bool paused), { TumkaPage.paused(paused); });
EM_JS(int, js_audio_open, (int rate_hz), { return TumkaPage.audioOpen(rate_hz); });
// Here the count is in 16-bit samples, not bytes, as Int16Array expects.
EM_JS(void, js_audio_queue, (const int16_t* samples, int count), {
  TumkaPage.audioQueue(new Int16Array(HEAPU8.buffer, samples, count));
});
EM_JS(double, js_audio_queued, (), { return TumkaPage.audioQueued(); });
EM_JS(void, js_audio_pause, (bool paused), { TumkaPage.audioPause(paused); });
EM_JS(void, js_audio_close, (), { TumkaPage.audioClose(); });
// Asyncify sets the program's stack aside until the page calls wakeUp, then carries on after this
// call.
EM_JS(void, js_yield, (), { Asyncify.handleSleep(function(wakeUp) { TumkaPage.yieldThen(wakeUp); }); });
// clang-format on

namespace host {

PageRequests& page_requests() {
  static PageRequests requests;
  return requests;
}

PageScreen& page_screen() {
  static PageScreen screen;
  return screen;
}

int PageScreen::keep(uint64_t number, const pc::FrameImage& frame) {
  const int slot = next_;
  // The ring wraps without asking whether a frame was drawn: the seventeenth kept replaces the
  // first.
  next_ = (next_ + 1) % slots;
  ring_[size_t(slot)].number = number;
  pc::FrameImage& kept = ring_[size_t(slot)].frame;
  kept.width = frame.width;
  kept.pixels = frame.pixels;
  kept.palette = frame.palette;
  return slot;
}

bool PageScreen::draw(int slot, uint64_t number, int width, int height) {
  // A different number means the slot has been reused since the page was told of it.
  if (slot < 0 || slot >= slots || ring_[size_t(slot)].number != number) return false;
  const pc::FrameImage& frame = ring_[size_t(slot)].frame;
  // A slot not yet filled carries number 0 and would pass for frame 0, so the pixels are tested as
  // well.
  if (frame.pixels.empty() || width <= 0 || height <= 0) return false;
  // Copied because the ring may overwrite the slot before the picture is saved.
  shown_.width = frame.width;
  shown_.pixels = frame.pixels;
  shown_.palette = frame.palette;
  shown_width_ = width;
  shown_height_ = height;
  const Upscale up = whole_pixel_upscale(frame, width, height);
  const int tw = frame.width * up.x, th = pc::FrameImage::height * up.y;
  texture_.resize(size_t(tw) * size_t(th));
  expand_rgba(frame, up, texture_.data(), tw);
  js_put_texture(texture_.data(), tw, th);
  return true;
}

void PageScreen::save_picture() const {
  if (shown_.pixels.empty()) return;
  const RgbImage picture = kept_picture(shown_, shown_width_, shown_height_);
  std::vector<uint32_t> rgba(size_t(picture.width) * size_t(picture.height));
  for (size_t i = 0; i < rgba.size(); ++i) {
    // Copying bytes fixes the order in memory as red, green, blue, opaque alpha, whatever the
    // machine's byte order.
    const uint8_t bytes[4] = {picture.rgb[3 * i], picture.rgb[3 * i + 1], picture.rgb[3 * i + 2],
                              255};
    std::memcpy(&rgba[i], bytes, 4);
  }
  js_save_picture(rgba.data(), picture.width, picture.height);
}

PageAudio::PageAudio(const pc::Dsp& card) : card_(&card) {}

PageAudio::PageAudio(int rate_hz) {
  open(rate_hz);
}

PageAudio::~PageAudio() {
  // A rate of 0 means the page's audio was not opened, so there is nothing to close.
  if (rate_hz_) js_audio_close();
}

void PageAudio::open(int rate_hz) const {
  rate_hz_ = js_audio_open(rate_hz);
}

int PageAudio::rate_hz() const {
  // The card may start playing after this object is made, so opening is tried here until a rate is
  // known. A time constant of 211 gives 1000000 / 45, rounded to 22222 Hz.
  if (rate_hz_ == 0 && card_ && card_->playing())
    open(int(std::lround(1e6 / double(256 - card_->time_constant()))));
  return rate_hz_;
}

void PageAudio::queue(const std::vector<int16_t>& samples) {
  if (!samples.empty()) js_audio_queue(samples.data(), int(samples.size()));
}

double PageAudio::queued_seconds() const {
  return rate_hz_ ? js_audio_queued() : 0;
}

void PageAudio::pause(bool paused) {
  if (rate_hz_) js_audio_pause(paused);
}

PageView::PageView(const pc::Machine& machine, bool unpaced)
    : machine_(machine), unpaced_(unpaced) {
  page_requests() = {};
}

void PageView::present(const pc::FrameInfo& info, const pc::FrameImage& frame) {
  js_frame_made(page_screen().keep(info.number, frame), double(info.number));
}

ViewInput PageView::poll() {
  PageRequests& asked = page_requests();
  // Thrown before the reset below, so the stop stays set until a new run clears the requests.
  if (asked.stop) throw WindowClosed{};
  ViewInput input;
  input.keys.assign(asked.keys.begin(), asked.keys.end());
  input.pause = asked.pause;  // the page saves its pictures itself (tumka_page_save_picture)
  // No handler can run between the copying and this reset, as nothing here yields; no key is lost.
  asked = {};
  return input;
}

std::vector<Key> PageView::keys_now() {
  // Takes the keys alone and leaves pause and stop for the next poll.
  std::deque<Key>& keys = page_requests().keys;
  std::vector<Key> typed(keys.begin(), keys.end());
  keys.clear();
  return typed;
}

void PageView::set_paused(bool paused) {
  paused_ = paused;
  js_paused(paused);
}

std::unique_ptr<AudioSink> PageView::open_audio() {
  if (unpaced_) return nullptr;
  return std::make_unique<PageAudio>(machine_.dsp);
}

void PageView::wait(std::chrono::nanoseconds time) {
  // A paused view sleeps even when unpaced; otherwise it would spin on yields with nothing to do.
  if (unpaced_ && !paused_) return page_yield();
  // Rounded up so that a wait of 0.3 ms becomes 1 ms rather than none.
  emscripten_sleep(unsigned(std::chrono::ceil<std::chrono::milliseconds>(time).count()));
}

void page_yield() {
  js_yield();
}

}  // namespace host
