#pragma once
// The real-mode address space: 1 MiB of RAM with the 128 KiB video window at A0000h-BFFFFh
// (graphics at A0000h, text at B8000h) routed to the video device. These accessors cost no virtual
// time; callers that stand for a program's memory accesses charge the clock themselves (the CPU per
// instruction, the C library per access).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/far_ptr.h"
#include "pc/zeroed_array.h"

namespace pc {

// Where a byte written to the first 64 KiB of the video window lands, when that is a plain
// store (`direct`): at `offset` in each plane that is not null or, `interleaved`, only in plane
// offset & 3 at offset & FFFCh. The device keeps it current as its registers change, so
// translated code can store there without a call.
struct VideoStores {
  std::array<uint8_t*, 4> plane{};
  bool interleaved = false;
  bool direct = false;
};

// The device behind A0000h-BFFFFh; `offset` counts from A0000h (0 to 1FFFFh).
class VideoWindow {
 public:
  virtual ~VideoWindow() = default;
  virtual uint8_t read(uint32_t offset) = 0;
  virtual void write(uint32_t offset, uint8_t value) = 0;
  // Null when the device never describes its writes so; else the same place for the device's
  // life, kept current as its registers change.
  virtual const VideoStores* stores() const { return nullptr; }
};

// Told of every write to a RAM page that holds decoded code (the CPU's instruction cache), so
// that code rewritten by anyone runs as written.
class CodeWatch {
 public:
  virtual ~CodeWatch() = default;
  // Bytes [linear, linear + count) changed; they lie in RAM below the video window.
  virtual void code_written(uint32_t linear, unsigned count) = 0;
};

class Memory {
 public:
  static constexpr uint32_t size = 0x100000;
  static constexpr unsigned code_page_bits = 8;
  static constexpr uint32_t code_pages = size >> code_page_bits;

  // RAM and, right after it, one flag per page of RAM that holds decoded or translated code:
  // translated code reaches both from one base register. A page the program never touches
  // costs nothing.
  Memory() : ram_(size + code_pages) {}

  // Every byte of RAM back to 0 and no page marked as holding code, as made. The code watch
  // hears nothing of it: for a machine whose CPU is made again.
  void clear() { std::fill(ram_.begin(), ram_.end(), uint8_t(0)); }

  void map_video(VideoWindow* window) {
    video_ = window;
    video_stores_ = window ? window->stores() : nullptr;
  }

  static constexpr uint32_t video_base = 0xA0000;
  static constexpr bool in_video_window(uint32_t linear) {
    return (linear & 0xE0000u) == video_base;
  }
  // How writes to the window land, when they are plain stores; null without a device.
  const VideoStores* video_stores() const { return video_stores_; }

  uint8_t read8(uint32_t linear) const {
    linear &= size - 1;
    if (in_video_window(linear) && video_) return video_->read(linear - video_base);
    return ram_[linear];
  }
  void write8(uint32_t linear, uint8_t value) {
    linear &= size - 1;
    if (in_video_window(linear) && video_) return write_video(linear - video_base, value);
    // Rewriting code with the bytes it already has (a generated routine made again) changes
    // nothing the watcher has decoded.
    if (code_marks()[linear >> code_page_bits] && ram_[linear] != value) [[unlikely]] {
      ram_[linear] = value;
      return watch_->code_written(linear, 1);
    }
    ram_[linear] = value;
  }
  // `count` bytes from `linear` on, as read8 reads each.
  void read(uint32_t linear, uint8_t* out, size_t count) const {
    linear &= size - 1;
    if (linear + count <= video_base) return void(std::copy_n(ram_.data() + linear, count, out));
    for (size_t i = 0; i < count; ++i) out[i] = read8(linear + uint32_t(i));
  }
  // `count` bytes from `linear` on, as write8 writes each; the code watch hears once of each
  // run of bytes that changed.
  void write(uint32_t linear, const uint8_t* bytes, size_t count) {
    write_pieces(
        linear, count,
        [bytes](uint8_t* to, size_t at, size_t n) { std::copy_n(bytes + at, n, to); },
        [bytes](size_t at) { return bytes[at]; });
  }
  // `count` bytes of `value` from `linear` on, likewise.
  void fill(uint32_t linear, uint8_t value, size_t count) {
    write_pieces(
        linear, count, [value](uint8_t* to, size_t, size_t n) { std::fill_n(to, n, value); },
        [value](size_t) { return value; });
  }
  // Little-endian words; the two bytes may straddle the 1 MiB wrap.
  uint16_t read16(uint32_t linear) const { return read8(linear) | (read8(linear + 1) << 8); }
  void write16(uint32_t linear, uint16_t value) {
    write8(linear, uint8_t(value));
    write8(linear + 1, uint8_t(value >> 8));
  }

  // Far-pointer forms. A word at offset FFFFh takes its second byte from offset 0 of the same
  // segment, as the CPU does. A word wholly in RAM below the window, on pages without code, is
  // one access (the show's stack words and tables); any other is its two bytes.
  uint8_t read8(FarPtr p) const { return read8(p.linear()); }
  void write8(FarPtr p, uint8_t v) { write8(p.linear(), v); }
  uint16_t read16(FarPtr p) const {
    const uint32_t linear = p.linear();
    if (plain_word(p, linear)) return uint16_t(ram_[linear] | (ram_[linear + 1] << 8));
    return read8(p) | (read8(p + 1) << 8);
  }
  void write16(FarPtr p, uint16_t v) {
    const uint32_t linear = p.linear();
    if (plain_word(p, linear) && !code_marks()[linear >> code_page_bits] &&
        !code_marks()[(linear + 1) >> code_page_bits]) {
      ram_[linear] = uint8_t(v);
      ram_[linear + 1] = uint8_t(v >> 8);
      return;
    }
    write8(p, uint8_t(v));
    write8(p + 1, uint8_t(v >> 8));
  }

  // Direct RAM for the CPU's hot paths and for tests; never covers the video window. A write
  // through it bypasses the code watch: tests and benchmarks fill memory this way only before
  // code runs.
  uint8_t* ram() { return ram_.data(); }
  const uint8_t* ram() const { return ram_.data(); }

  // The code watch: `watch` hears of writes to the pages marked as holding code. One watcher;
  // setting another (or none) forgets the marks.
  void watch_code(CodeWatch* watch) {
    watch_ = watch;
    std::fill_n(code_marks(), code_pages, 0);
  }
  void mark_code(uint32_t linear) { code_marks()[(linear & (size - 1)) >> code_page_bits] = 1; }
  // One flag per page, for the CPU's own write path; they follow RAM at ram() + size.
  const uint8_t* code_page_flags() const { return ram_.data() + size; }

 private:
  uint8_t* code_marks() { return ram_.data() + size; }
  const uint8_t* code_marks() const { return ram_.data() + size; }

  // The word at `p` (at `linear`) lies in RAM below the video window without wrapping.
  static bool plain_word(FarPtr p, uint32_t linear) {
    return p.off != 0xFFFF && linear + 1 < video_base;
  }

  // A plain store where the device publishes one (the window's first 64 KiB), else its write.
  void write_video(uint32_t offset, uint8_t value) {
    const VideoStores* stores = video_stores_;
    if (stores && stores->direct && offset < 0x10000) {
      if (stores->interleaved) {
        if (uint8_t* plane = stores->plane[offset & 3]) plane[offset & 0xFFFC] = value;
        return;
      }
      for (uint8_t* plane : stores->plane)
        if (plane) plane[offset] = value;
      return;
    }
    video_->write(offset, value);
  }

  // Writes `count` bytes from `linear` on, byte `at` of them given by `byte(at)`, or for a run
  // of RAM by `copy(to, at, n)`: RAM and the window piece by piece, RAM a page at a time.
  template <class Copy, class Byte>
  void write_pieces(uint32_t linear, size_t count, Copy copy, Byte byte) {
    for (size_t done = 0; done < count;) {
      const uint32_t at = (linear + uint32_t(done)) & (size - 1);
      const uint32_t page_end = (at | ((1u << code_page_bits) - 1)) + 1;
      const size_t n = std::min<size_t>(count - done, page_end - at);
      if (in_video_window(at) && video_) {
        for (size_t i = 0; i < n; ++i) write_video(at + uint32_t(i) - video_base, byte(done + i));
      } else if (!code_marks()[at >> code_page_bits]) {
        copy(ram_.data() + at, done, n);
      } else {
        write_code_page(at, n, done, byte);
      }
      done += n;
    }
  }
  // Bytes of a page that holds code: each run of them that changes is one word to the watch.
  template <class Byte>
  void write_code_page(uint32_t at, size_t n, size_t first, Byte byte) {
    for (size_t i = 0; i < n;) {
      if (ram_[at + i] == byte(first + i)) {
        ++i;
        continue;
      }
      const size_t run = i;
      for (; i < n && ram_[at + i] != byte(first + i); ++i) ram_[at + i] = byte(first + i);
      watch_->code_written(at + uint32_t(run), unsigned(i - run));
    }
  }

  ZeroedArray<uint8_t> ram_;
  VideoWindow* video_ = nullptr;
  const VideoStores* video_stores_ = nullptr;
  CodeWatch* watch_ = nullptr;
};

}  // namespace pc
