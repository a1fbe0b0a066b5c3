#include "host/sdl/window_view.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "host/files/png_writer.h"
#include "host/run/show_host.h"

namespace host {

namespace {

constexpr int wanted_audio_rate_hz = 48000;  // the device may choose its own

// Before the process ends for a lost display: the running show's files, and the terminal.
void finish_for_display_loss() {
  finish_running_show_outputs();
  restore_terminal();
}

}  // namespace

WindowView::WindowView(int scale, bool fullscreen, bool verbose)
    : window_(open_window(scale, fullscreen, verbose, finish_for_display_loss)) {}

void WindowView::present(const pc::FrameInfo&, const pc::FrameImage& frame) {
  window_->present(frame);
}

// F12: the picture as the window shows it, in the first free tumka-NNNN.png of the current
// folder. A picture that cannot be written is reported and the show goes on.
void WindowView::save_picture() {
  std::string name;
  for (int n = 1; n <= 9999 && name.empty(); ++n) {
    char candidate[32];
    std::snprintf(candidate, sizeof candidate, "tumka-%04d.png", n);
    if (!std::filesystem::exists(candidate)) name = candidate;
  }
  if (name.empty()) {
    std::cerr << "tumka: no screenshot: tumka-0001.png to tumka-9999.png all exist\n";
    return;
  }
  try {
    const RgbImage picture = window_->picture();
    write_png_rgb(name, picture.width, picture.height, picture.rgb);
    std::cerr << "tumka: screenshot " << name << "\n";
  } catch (const std::exception& e) {
    std::cerr << "tumka: no screenshot: " << e.what() << "\n";
  }
}

std::unique_ptr<AudioSink> WindowView::open_audio() {
  try {
    return open_audio_device(wanted_audio_rate_hz, true);
  } catch (const std::runtime_error& e) {
    // The show goes on, silent and paced by the clock; its status is not changed by this.
    std::cerr << "tumka: " << e.what() << "; the show plays on without sound\n";
    return nullptr;
  }
}

void WindowView::wait(std::chrono::nanoseconds time) {
  std::this_thread::sleep_for(time);
}

}  // namespace host
