// The window on a virtual X display (Xvfb): what it shows, the keys it takes, its controls, and
// the terminal it leaves as it found it on every way out. tumka runs on a pseudo-terminal, as
// from a shell, with no sound device and SDL's software renderer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/frames/frame_view.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "show/show_main.h"
#include "tests/host/wm_close.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Waits up to `limit` for `done`, checking every 50 ms.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

std::string output_of(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// A virtual X display of its own, gone with this object. Xvfb picks a free display number
// itself and says which once it listens; a start that fails is tried again. It runs with
// -noreset: an X server otherwise resets when its last client leaves, and a client connecting
// during the reset (the program under test, right after a probe of the display) is refused.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    for (int attempt = 0; attempt < 5 && name_.empty(); ++attempt) start();
  }
  ~VirtualDisplay() { stop(); }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    name_.clear();
  }
  const std::string& name() const { return name_; }
  // A command for the X tools, on this display.
  std::string tool(const std::string& command) const { return "DISPLAY=" + name_ + " " + command; }

 private:
  void start() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the number and a line feed once it listens; EOF means it gave up.
    std::string number;
    char c = 0;
    for (;;) {
      const ssize_t n = read(fds[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty() && c == '\n') {
      name_ = ":" + number;
    } else {
      stop();
    }
  }
  pid_t pid_ = -1;
  std::string name_;
};

// The process exit status, or 128 + the signal that ended it; -1 while it runs.
int status_of(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// tumka in a window on `display`, its standard streams on a fresh pseudo-terminal.
class WindowRun {
 public:
  // `env`: variables set for the run on top of the ones above.
  WindowRun(const VirtualDisplay& display, const fs::path& dir, const std::string& args,
            const std::vector<std::pair<std::string, std::string>>& env = {})
      : display_(display) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    tcgetattr(slave_, &before_);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(slave_, fd);
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("DISPLAY", display.name().c_str(), 1);
      setenv("SDL_AUDIODRIVER", "none", 1);
      setenv("SDL_RENDER_DRIVER", "software", 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the X and SDL libraries keep what they had
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      const std::string command =
          std::string(TUMKA_BINARY_DIR) + "/tumka --data " + TUMKA_SOURCE_DIR + "/assets " +
          (args.find("--scale") == std::string::npos ? "--scale 2 " : "") + args;
      execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~WindowRun() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  // The window's id once it is on the display.
  std::string window() {
    std::string id;
    wait_for(
        [&] {
          drain();
          id = output_of(display_.tool("xdotool search --name '^TUMKA' 2>/dev/null"));
          return !id.empty();
        },
        120s);
    return id.substr(0, id.find('\n'));
  }
  void xdotool(const std::string& args) {
    std::system(display_.tool("xdotool " + args + " >/dev/null 2>&1").c_str());
  }
  // Exit status after at most `limit`, -1 if it did not end.
  int wait(std::chrono::milliseconds limit = 120s) {
    wait_for(
        [&] {
          drain();
          int raw = 0;
          if (waitpid(pid_, &raw, WNOHANG) == pid_) status_ = status_of(raw);
          return status_ >= 0;
        },
        limit);
    return status_;
  }
  pid_t pid() const { return pid_; }
  // The terminal settings that matter to a shell, as they were before the run.
  bool terminal_as_before() {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag &&
           now.c_oflag == before_.c_oflag && now.c_cc[VMIN] == before_.c_cc[VMIN] &&
           now.c_cc[VTIME] == before_.c_cc[VTIME];
  }
  const std::string& output() const { return output_; }
  void drain() {
    char buf[1024];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) > 0) output_.append(buf, size_t(n));
  }

 private:
  const VirtualDisplay& display_;
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  termios before_{};
  std::string output_;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

Picture capture(const VirtualDisplay& display, const std::string& window, const fs::path& dir) {
  const fs::path raw = dir / "capture.rgb";
  const std::string geometry =
      output_of(display.tool("xdotool getwindowgeometry --shell " + window));
  Picture p;
  std::sscanf(geometry.substr(geometry.find("WIDTH=")).c_str(), "WIDTH=%d\nHEIGHT=%d", &p.width,
              &p.height);
  // import waits for ever on a window that went away; the run under test may have ended.
  std::system(display.tool("timeout 20 import -window " + window + " -depth 8 rgb:" + raw.string())
                  .c_str());
  std::ifstream in(raw, std::ios::binary);
  p.rgb.assign(std::istreambuf_iterator<char>(in), {});
  return p;
}

Picture read_png(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return {};
  p.width = int(image.width);
  p.height = int(image.height);
  return p;
}

// The share of pixels that differ clearly (by more than 64 in a component).
double share_differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1;
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); i += 3)
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(int(a[i + c]) - int(b[i + c])) > 64) {
        ++differing;
        break;
      }
  return double(differing) / double(a.size() / 3);
}

// The framed menu as the machine's text mode shows it, on a 640 x 480 screen.
std::vector<uint8_t> menu_as_shown() {
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  pc::cputs(std::string("\n") + show::show_menu_text);
  machine.vga.crtc[0x0A] |= 0x20;  // no cursor: the window's may blink either way
  pc::FrameImage frame;
  machine.vga.render(frame);
  return host::screen_picture(frame, 640, 480).rgb;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
      if (!have(tool)) GTEST_SKIP() << tool << " is missing (scripts/bootstrap installs it)";
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
  }
  void TearDown() override { display_.reset(); }
  test_support::ScratchFolder scratch_{"window"};
  const fs::path& dir_ = scratch_.path();
  std::unique_ptr<VirtualDisplay> display_;
};

TEST_F(WindowTest, ShowsTheMenuTakesTheKeysAndItsControls) {
  WindowRun run(*display_, dir_, "--trace t.tsv");
  const std::string window = run.window();
  ASSERT_FALSE(window.empty()) << "status " << run.wait(0ms) << ", " << run.output();

  // The framed menu, drawn in the window from the first frame on.
  Picture shown;
  ASSERT_TRUE(wait_for(
      [&] {
        shown = capture(*display_, window, dir_);
        return shown.rgb.size() == 640u * 480 * 3 &&
               share_differing(shown.rgb, menu_as_shown()) < 0.002;
      },
      60s))
      << "the window does not show the menu (" << shown.width << "x" << shown.height << "); status "
      << run.wait(0ms) << ", " << run.output();

  // Keys typed into the window answer the menu: the picture leaves the menu.
  run.xdotool("windowfocus --sync " + window + " key 5 sleep 0.2 key shift+y");
  EXPECT_TRUE(wait_for(
      [&] { return share_differing(capture(*display_, window, dir_).rgb, menu_as_shown()) > 0.2; },
      60s));

  // F12: the picture as the window shows it, 4:3, in the current folder.
  run.xdotool("key F12");
  const fs::path shot = dir_ / "tumka-0001.png";
  ASSERT_TRUE(wait_for([&] { return fs::exists(shot) && read_png(shot).width > 0; }, 60s));
  const Picture png = read_png(shot);
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 480);

  run.xdotool("key ctrl+q");
  EXPECT_EQ(run.wait(), 0);
  EXPECT_TRUE(run.terminal_as_before());
  EXPECT_NE(run.output().find("tumka-0001.png"), std::string::npos);
  // The trace, complete once the run ended, went from text mode to mode 13h.
  std::ifstream in(dir_ / "t.tsv");
  const std::string trace{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(trace.find("\ttext\t"), std::string::npos);
  EXPECT_NE(trace.find("\t13h\t"), std::string::npos);
}

// The credits scene changes the picture every few frames: paused, it holds still.
TEST_F(WindowTest, PauseStopsTheMachineUntilPressedAgain) {
  WindowRun run(*display_, dir_, "--keys 5Y");
  const std::string window = run.window();
  ASSERT_FALSE(window.empty());
  const auto changes_within = [&](std::chrono::milliseconds gap) {
    const Picture before = capture(*display_, window, dir_);
    std::this_thread::sleep_for(gap);
    return capture(*display_, window, dir_).rgb != before.rgb;
  };
  ASSERT_TRUE(wait_for([&] { return changes_within(300ms); }, 60s));
  run.xdotool("windowfocus --sync " + window + " key Pause");
  // Once the pause has taken, the picture holds still however long one looks.
  ASSERT_TRUE(wait_for([&] { return !changes_within(300ms); }, 60s)) << "the pause never took";
  EXPECT_FALSE(changes_within(1000ms));
  run.xdotool("key ctrl+p");
  EXPECT_TRUE(wait_for([&] { return changes_within(300ms); }, 60s));
  run.xdotool("key ctrl+q");
  EXPECT_EQ(run.wait(), 0);
}

TEST_F(WindowTest, TerminalComesBackOnEveryWayOut) {
  struct Case {
    const char* way;
    const char* args;
    int status;
    std::function<void(WindowRun&, VirtualDisplay&, const std::string& window)> act;
  };
  const Case cases[] = {
      {"Esc at the menu", "", 27,
       [](WindowRun& r, VirtualDisplay&, const std::string& w) {
         r.xdotool("windowfocus --sync " + w + " key Escape");
       }},
      {"the end of the run", "--keys 5Y --max-frames 40", 0,
       [](WindowRun&, VirtualDisplay&, const std::string&) {}},
      {"Ctrl+Q", "--keys 5Y", 0,
       [](WindowRun& r, VirtualDisplay&, const std::string& w) {
         r.xdotool("windowfocus --sync " + w + " key ctrl+q");
       }},
      {"closing the window", "--keys 5Y", 0,
       [](WindowRun&, VirtualDisplay& d, const std::string& w) {
         ASSERT_TRUE(test_support::close_like_a_window_manager(d.name(), std::stoul(w)));
       }},
      {"SIGINT", "--keys 5Y", 128 + SIGINT,
       [](WindowRun& r, VirtualDisplay&, const std::string&) { kill(r.pid(), SIGINT); }},
      {"SIGTERM", "--keys 5Y", 128 + SIGTERM,
       [](WindowRun& r, VirtualDisplay&, const std::string&) { kill(r.pid(), SIGTERM); }},
      {"the display going away", "--keys 5Y", 8,
       [](WindowRun&, VirtualDisplay& d, const std::string&) { d.stop(); }},
  };
  for (const Case& c : cases) {
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty());
    WindowRun run(display, dir_, c.args);
    const std::string window = run.window();
    ASSERT_FALSE(window.empty()) << c.way << ": status " << run.wait(0ms) << ", " << run.output();
    c.act(run, display, window);
    EXPECT_EQ(run.wait(), c.status) << c.way;
    EXPECT_TRUE(run.terminal_as_before()) << c.way;
  }
}

struct Geometry {
  int x = -1, y = -1, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};

Geometry geometry_of(const VirtualDisplay& display, const std::string& window) {
  const std::string shell = output_of(display.tool("xdotool getwindowgeometry --shell " + window));
  Geometry g;
  std::sscanf(shell.substr(std::min(shell.size(), shell.find("X="))).c_str(),
              "X=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &g.x, &g.y, &g.width, &g.height);
  return g;
}

// The virtual display has no window manager: full screen is the program's own doing, F11 goes
// back and forth, and a scale too large for the 1024x768 screen is lowered.
TEST_F(WindowTest, FullScreenWithoutAWindowManagerAndNeverLargerThanTheScreen) {
  WindowRun run(*display_, dir_, "--fullscreen");
  const std::string window = run.window();
  ASSERT_FALSE(window.empty()) << run.output();
  const Geometry screen{0, 0, 1024, 768};
  Geometry now;
  EXPECT_TRUE(wait_for([&] { return (now = geometry_of(*display_, window)) == screen; }, 10s))
      << now.x << "," << now.y << " " << now.width << "x" << now.height;
  run.xdotool("windowfocus --sync " + window + " key F11");
  EXPECT_TRUE(wait_for([&] { return (now = geometry_of(*display_, window)).width == 640; }, 10s));
  EXPECT_EQ(now.height, 480);
  run.xdotool("key F11");
  EXPECT_TRUE(wait_for([&] { return geometry_of(*display_, window) == screen; }, 10s));
  run.xdotool("key ctrl+q");
  EXPECT_EQ(run.wait(), 0);

  WindowRun large(*display_, dir_, "--scale 8 --verbose");
  const std::string second = large.window();
  ASSERT_FALSE(second.empty()) << large.output();
  EXPECT_TRUE(wait_for([&] { return (now = geometry_of(*display_, second)).width > 0; }, 10s));
  EXPECT_EQ(now.width, 960);
  EXPECT_EQ(now.height, 720);
  large.xdotool("windowfocus --sync " + second + " key ctrl+q");
  EXPECT_EQ(large.wait(), 0);
  EXPECT_NE(large.output().find("tumka: --scale 8 is larger than the screen (1024x768); the "
                                "window opens at --scale 3"),
            std::string::npos)
      << large.output();
}

// Without a sound device the show plays on silently: one line of its own says so, and none of
// the sound libraries' complaints come through.
TEST_F(WindowTest, NoSoundDeviceIsOneLineAndTheShowPlaysOn) {
  WindowRun run(*display_, dir_, "--keys 5Y --max-frames 100", {{"SDL_AUDIODRIVER", "alsa"}});
  EXPECT_EQ(run.wait(), 0) << run.output();
  const std::string said = run.output();
  if (said.find("tumka: no sound: ") == std::string::npos)
    GTEST_SKIP() << "this machine has a sound device";
  EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  EXPECT_EQ(said.find("tumka: no sound: "), said.rfind("tumka: no sound: ")) << said;
  EXPECT_NE(said.find("; the show plays on without sound"), std::string::npos) << said;
}

// SDL would go on with a driver that shows nothing; the user gets a reason and status 8 instead.
TEST(WindowWithoutDisplay, SaysSoAndEndsWithStatus8) {
  for (const char* env : {"-u DISPLAY -u WAYLAND_DISPLAY", "-u WAYLAND_DISPLAY DISPLAY=:999"}) {
    const test_support::CommandResult r = test_support::run_shell(
        std::string("env ") + env + " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
        TUMKA_BINARY_DIR + "/tumka --keys 5Y </dev/null 2>&1");
    EXPECT_EQ(r.status, 8) << env;
    EXPECT_NE(r.out.find("tumka: no display"), std::string::npos) << env << ": " << r.out;
  }
}

// SDL lives in a module beside the program, loaded for a window or a sound device alone: a
// program copied away from it runs headless and writes a module's sound, and where it would
// open a window or the speakers it says in one line that it cannot load the module.
TEST(WindowModule, IsLoadedOnlyForAWindowOrTheSpeakers) {
  const test_support::ScratchFolder scratch("window");
  const fs::path& dir = scratch.path();
  fs::copy_file(fs::path(TUMKA_BINARY_DIR) / "tumka", dir / "tumka");
  const std::string assets = std::string(TUMKA_SOURCE_DIR) + "/assets";
  const std::string tumka = "env SDL_AUDIODRIVER=dummy '" + (dir / "tumka").string() + "' ";
  const std::string cannot_load = "cannot load " + (dir / "tumka-sdl.so").string() + ": ";
  struct Case {
    std::string args;
    int status;
    std::string said;  // how standard error starts
  };
  const Case cases[] = {
      {"--headless --keys 5Y --max-frames 20 --data '" + assets + "'", 0, ""},
      {"mod '" + assets + "/physical.mod' --seconds 1 --wav '" + (dir / "a.wav").string() + "'", 0,
       ""},
      {"--keys 5Y --data '" + assets + "'", 8, "tumka: no window to open: " + cannot_load},
      {"mod '" + assets + "/physical.mod' --seconds 1", 1, "tumka: no sound: " + cannot_load},
  };
  for (const Case& c : cases) {
    const test_support::CommandResult r =
        test_support::run_shell(tumka + c.args + " </dev/null 2>&1 >/dev/null");
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.out;
    if (c.said.empty()) {
      EXPECT_EQ(r.out.find("tumka:"), std::string::npos) << c.args << ": " << r.out;
    } else {
      EXPECT_EQ(r.out.rfind(c.said, 0), 0u) << c.args << ": " << r.out;
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.args << ": " << r.out;
    }
  }
}

}  // namespace
