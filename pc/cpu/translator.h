#pragma once
// The translator: the CPU's second engine. Code the run loop keeps arriving at is planned into a
// region (the instructions reachable from there by direct branches, translator_plan.h) and
// emitted as host code (translator_emit.h) into a bounded buffer (code_memory.h) that is flushed
// whole when full. A region is keyed by its linear address with the CS, DS, SS and direction flag
// it was made for, is dropped when a byte it was made from is written (the page marks of
// pc::Memory tell the CPU of every such write), and runs only when no event can fall due before
// it reaches its next check: the machine stays the interpreter's to the bit and the nanosecond.
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "pc/cpu/cpu.h"
#include "pc/cpu/translator_plan.h"
#include "pc/cpu/translator_state.h"
#include "pc/zeroed_array.h"

namespace pc {

namespace jit {
class CodeMemory;
struct Thunks;
}  // namespace jit

class Translator {
 public:
  // Null, with the reason in `why`, where translated code cannot run.
  static std::unique_ptr<Translator> create(Cpu& cpu, std::string& why);
  ~Translator();
  Translator(const Translator&) = delete;
  Translator& operator=(const Translator&) = delete;

  // At an instruction boundary with nothing to do: runs the region at CS:IP, translating it once
  // the run loop has arrived there often enough (`counts`: not where an event just stopped the
  // code, which may be anywhere). False leaves the instruction to the interpreter: no region,
  // or too little time before the next event.
  bool run_region(bool counts);
  // Bytes [linear, linear + count) changed on a page that holds code.
  void code_written(uint32_t linear, unsigned count);
  // A page of RAM holds decoded or translated code from now on.
  void page_marked(unsigned page);

  void set_translate_after(unsigned arrivals) { translate_after_ = arrivals; }
  TranslatorStats stats() const;

  // The translated code's buffer.
  static constexpr size_t code_bytes = size_t(16) << 20;

 private:
  struct Region;
  struct Pages {  // first to last, of RAM
    unsigned first = 0, last = 0;
    bool operator==(const Pages&) const = default;
  };
  struct Slot {
    Region* regions = nullptr;  // those at this linear address, one per key
    // Dropped ones, kept in case their bytes come back, oldest first: a routine remade from a
    // round of shapes finds the one it needs at the front.
    Region* shelved = nullptr;
    Region* shelved_last = nullptr;
    uint16_t arrivals = 0;  // since it was last translated or rewritten
    uint8_t shelf = 0;      // how many are shelved
    // Regions dropped here before they paid back their translation, once the shelf is full
    // of shapes that never came back: each doubles the arrivals wanted. One revived sets it
    // back: code made again as it was before is worth translating, however few times it runs
    // in between.
    uint8_t backoff = 0;
    bool shelf_looked = false;  // the shelf was looked through since the code here last changed
    // The last region dropped here ran more than once: the code here is remade and called again
    // in between (a routine generated before each frame), and what comes next is translated at
    // its first arrival, as long as the shelf has not given up on the shapes coming back.
    // Code rewritten before every call never runs a region twice, and is counted as before.
    bool remade = false;
  };
  using SlotPage = std::array<Slot, 1u << Memory::code_page_bits>;

  Translator(Cpu& cpu, std::unique_ptr<jit::CodeMemory> memory);
  Slot& slot_at(uint32_t linear);
  bool ends_run();
  // A shelved region that serves, or a new one; `shelf_seen`: the shelf was looked through just
  // now for these registers, and had none.
  Region* translate(uint32_t linear, Slot& slot, bool shelf_seen);
  // `stores_inline`: how the code stores to the video window itself, if it does.
  const void* emit(const jit::Plan& plan, jit::WindowStores& stores_inline);
  void cover(Region& region, const jit::Plan& plan);
  void drop(Region* region);
  void choose_unchecked_stores(jit::Plan& plan, Region& region);
  bool no_code_on(const Pages& pages) const;
  Region* revive(Slot& slot);
  bool made_again(const Region& region) const;
  void enlist(Region* region);
  void gather_dependences(unsigned page);
  void forget_arrivals(unsigned page);
  void flush();
  // The tables over RAM (slots_ to patched_) of the last translator to go are kept, emptied, for
  // the next one made: a harness or test that makes a machine (or resets one) for every case made
  // and freed the best part of a megabyte each time, fresh memory each time under a sanitizer.
  struct SpareTables;
  void take_spare_tables();
  void leave_spare_tables();
  void emit_thunks();
  // How the video window takes bytes now, as regions may store them inline.
  jit::WindowStores window_stores() const;
  void set_video();
  static uint32_t step_in_place(jit::State* state, uint32_t ip);
  static void video_write(jit::State* state, uint32_t offset, uint32_t value);

  Cpu& cpu_;
  std::unique_ptr<jit::CodeMemory> memory_;
  std::unique_ptr<jit::Thunks> thunks_;
  size_t thunk_bytes_ = 0;
  size_t used_ = 0;  // bytes of the buffer in use
  jit::State state_;
  Region* current_ = nullptr;  // the region running now
  std::vector<std::unique_ptr<SlotPage>> slots_;
  std::vector<std::vector<Region*>> by_page_;            // the regions made from bytes of each page
  std::vector<std::vector<Region*>> unchecked_by_page_;  // those storing there unchecked
  // Per page, the bytes some region there would be stale without (256 bits): a write elsewhere
  // needs no look at the regions.
  ZeroedArray<std::array<uint64_t, 4>> depended_;
  // Per page: some slot there counts arrivals or has looked through its shelf.
  ZeroedArray<uint8_t> arrivals_counted_;
  std::vector<std::unique_ptr<Region>> regions_;
  std::vector<std::unique_ptr<Region>> dropped_;  // freed at the next run_region
  // Over the first megabyte, a bit a byte: bytes that were the immediate of a translated
  // instruction, and those of them rewritten since (a region reads those as it runs).
  ZeroedArray<uint64_t> immediates_, patched_;
  unsigned translate_after_ = 2;
  // A region stopped for an event that is yet to come: until it is taken, the run loop arrives
  // wherever the code was, which counts for nothing.
  bool event_coming_ = false;
  bool out_of_memory_ = false;  // an emit found no memory: nothing more is translated
  TranslatorStats stats_;
  std::exception_ptr error_;  // thrown by the interpreter inside a region, rethrown outside
  // Where translated code stores a byte for a plane the map mask leaves out; never read.
  ZeroedArray<uint8_t> video_spare_{0x10000};
};

}  // namespace pc
