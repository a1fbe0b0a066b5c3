#include "pc/cpu/translator.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <utility>

#include "pc/cpu/code_memory.h"
#include "pc/cpu/cost.h"
#include "pc/cpu/translator_emit.h"
#include "pc/memory_map.h"

namespace pc {

namespace {

// Regions at one linear address, one per key, and in all; past those the code is left to the
// interpreter or everything is flushed.
constexpr unsigned max_variants = 8;
constexpr size_t max_regions = size_t(1) << 16;
// Code rewritten after it was translated waits for more arrivals before it is translated again
// (twice as many each time, up to this many times) once its address has given up on it: a
// routine remade every frame in a new shape each time and called a few times is cheaper to
// interpret than to translate anew.
constexpr uint8_t max_backoff = 6;
// A region dropped after fewer runs than this, and never revived, was not worth its
// translation.
constexpr uint64_t runs_worth_translating = 16;
// Dropped regions kept at one address, for code that is made again as it was before (the
// zoomer's routine for each width, once for every word).
constexpr unsigned max_shelf = 200;
// Translated code starts this far from its segment's end and below the video window.
constexpr uint32_t window = 16;
constexpr uint32_t exit_stub = uint32_t(memory_map::bios_rom_seg) << 4;

constexpr unsigned page_of(uint32_t linear) {
  return linear >> Memory::code_page_bits;
}
constexpr unsigned in_page(uint32_t linear) {
  return linear & ((1u << Memory::code_page_bits) - 1);
}

// Register by register, both ways: translated code stores and loads them one by one, and a
// load of another width than the store before it waits for that store to reach the cache.
void copy_registers(Regs& to, const Regs& from) {
  to.ax = from.ax, to.bx = from.bx, to.cx = from.cx, to.dx = from.dx;
  to.si = from.si, to.di = from.di, to.bp = from.bp, to.sp = from.sp;
  to.cs = from.cs, to.ds = from.ds, to.es = from.es, to.ss = from.ss;
  to.ip = from.ip, to.flags = from.flags;
}

jit::RegionKey key_of(const Regs& r) {
  jit::RegionKey key{r.cs, r.ss, r.ds, r.es, (r.flags & DF) != 0, {}};
  for (unsigned n = 0; n < 8; ++n) key.gpr[n] = r.*gpr_by_number[n];
  return key;
}

void set_bit(ZeroedArray<uint64_t>& bits, uint32_t at) {
  bits[at >> 6] |= uint64_t(1) << (at & 63);
}

}  // namespace

struct Translator::Region {
  uint32_t linear = 0;
  jit::RegionKey key;
  const void* code = nullptr;  // null: its first instruction is the interpreter's
  uint32_t entry_span = 0;     // cycles it may run before its first check
  // The bytes it was made from, by page, and those of them it reads as it runs.
  struct Cover {
    unsigned page = 0;
    std::array<uint64_t, 4> bytes{}, live{};
    std::array<uint8_t, 256> was{};  // what the bytes were
  };
  std::vector<Cover> covers;
  jit::EntryUses uses;           // which of the key's DS, ES and DF it relies on
  std::vector<Pages> unchecked;  // what its unchecked stores may write, to stay without code
  Region* next = nullptr;        // another key at the same address, or on the same shelf
  size_t index = 0;              // in regions_
  uint64_t runs = 0;
  bool revived = false;  // its bytes came back at least once: it paid its way
  // How it stores to the video window itself, if it does: it runs only while the window
  // stores so.
  jit::WindowStores stores_inline = jit::WindowStores::by_piece;
  // When it was made from the bytes from `linear` on alone (straight code, no immediate read
  // as it runs), those bytes: code that comes back is told by one comparison.
  std::vector<uint8_t> solid;

  // It serves a run that starts with `r` (and the video window storing as `window`): what it
  // relies on of its key is as it was.
  bool made_for(const Regs& r, jit::WindowStores window) const {
    if ((stores_inline != jit::WindowStores::by_piece && stores_inline != window) ||
        key.cs != r.cs || key.ss != r.ss || (uses.ds && key.ds != r.ds) ||
        (uses.es && key.es != r.es) || (uses.df && key.df != ((r.flags & DF) != 0)))
      return false;
    for (unsigned used = uses.gprs; used != 0; used &= used - 1) {
      const unsigned n = unsigned(std::countr_zero(used));
      if (key.gpr[n] != r.*gpr_by_number[n]) return false;
    }
    return true;
  }

  Cover& cover_of(unsigned page) {
    for (Cover& c : covers)
      if (c.page == page) return c;
    covers.push_back({page, {}, {}, {}});
    return covers.back();
  }
  // The bytes it was made from are in `ram` again.
  bool matches(const uint8_t* ram) const {
    for (const Cover& c : covers) {
      const uint8_t* page = ram + (c.page << Memory::code_page_bits);
      for (unsigned w = 0; w < 4; ++w) {
        // Run by run of the bytes it relies on: instructions lie together.
        for (uint64_t left = c.bytes[w] & ~c.live[w]; left != 0;) {
          const unsigned from = unsigned(std::countr_zero(left));
          const unsigned n = unsigned(std::countr_one(left >> from));
          const unsigned at = 64 * w + from;
          if (std::memcmp(page + at, c.was.data() + at, n) != 0) return false;
          left = n + from == 64 ? 0 : left & (~uint64_t(0) << (from + n));
        }
      }
    }
    return true;
  }
  // A write to `linear` leaves it stale.
  bool made_from(uint32_t linear) const {
    const unsigned page = page_of(linear), at = in_page(linear);
    for (const Cover& c : covers)
      if (c.page == page) return ((c.bytes[at >> 6] & ~c.live[at >> 6]) >> (at & 63)) & 1;
    return false;
  }
};

namespace {

// asmjit tells of memory it could not get by an error code and goes on; thrown, the failure
// leaves the emitter at once instead of going on with labels that were never made.
class ThrowWhenOutOfMemory : public asmjit::ErrorHandler {
 public:
  void handleError(asmjit::Error error, const char*, asmjit::BaseEmitter*) override {
    if (error == asmjit::kErrorOutOfMemory) throw std::bad_alloc();
  }
};
ThrowWhenOutOfMemory throw_when_out_of_memory;

}  // namespace

std::unique_ptr<Translator> Translator::create(Cpu& cpu, std::string& why) {
  // Memory for its tables, like memory for its code, is the translator's to do without.
  try {
    auto memory = jit::CodeMemory::create(code_bytes, why);
    if (!memory) return nullptr;
    return std::unique_ptr<Translator>(new Translator(cpu, std::move(memory)));
  } catch (const std::bad_alloc&) {
    why = "out of memory";  // short enough to need no memory of its own
    return nullptr;
  }
}

Translator::Translator(Cpu& cpu, std::unique_ptr<jit::CodeMemory> memory)
    : cpu_(cpu), memory_(std::move(memory)), thunks_(std::make_unique<jit::Thunks>()) {
  take_spare_tables();
  state_.ram = cpu.ram_;
  state_.translator = this;
  emit_thunks();
}

Translator::~Translator() {
  leave_spare_tables();
}

struct Translator::SpareTables {
  std::mutex lock;
  bool kept = false;
  std::vector<std::unique_ptr<SlotPage>> slots;
  std::vector<std::vector<Region*>> by_page, unchecked_by_page;
  ZeroedArray<std::array<uint64_t, 4>> depended;
  ZeroedArray<uint8_t> arrivals_counted;
  ZeroedArray<uint64_t> immediates, patched;

  void swap_with(Translator& t) {
    slots.swap(t.slots_);
    by_page.swap(t.by_page_);
    unchecked_by_page.swap(t.unchecked_by_page_);
    depended.swap(t.depended_);
    arrivals_counted.swap(t.arrivals_counted_);
    immediates.swap(t.immediates_);
    patched.swap(t.patched_);
  }
  // Never destroyed: a translator may go after static destruction has begun.
  static SpareTables& get() {
    static SpareTables* const spare = new SpareTables;
    return *spare;
  }
};

void Translator::take_spare_tables() {
  SpareTables& spare = SpareTables::get();
  {
    const std::lock_guard<std::mutex> hold(spare.lock);
    if (spare.kept) {
      spare.swap_with(*this);
      spare.kept = false;
      return;
    }
  }
  slots_.resize(Memory::code_pages);
  by_page_.resize(Memory::code_pages);
  unchecked_by_page_.resize(Memory::code_pages);
  depended_ = ZeroedArray<std::array<uint64_t, 4>>(Memory::code_pages);
  arrivals_counted_ = ZeroedArray<uint8_t>(Memory::code_pages);
  immediates_ = ZeroedArray<uint64_t>(Memory::size / 64);
  patched_ = ZeroedArray<uint64_t>(Memory::size / 64);
}

// Emptied as a translator just made has them: no slot pages, no regions listed, no bit set.
void Translator::leave_spare_tables() {
  SpareTables& spare = SpareTables::get();
  const std::lock_guard<std::mutex> hold(spare.lock);
  if (spare.kept) return;
  for (std::unique_ptr<SlotPage>& page : slots_) page.reset();
  for (std::vector<Region*>& list : by_page_) list.clear();
  for (std::vector<Region*>& list : unchecked_by_page_) list.clear();
  std::fill(depended_.begin(), depended_.end(), std::array<uint64_t, 4>{});
  std::fill(arrivals_counted_.begin(), arrivals_counted_.end(), uint8_t(0));
  std::fill(immediates_.begin(), immediates_.end(), uint64_t(0));
  std::fill(patched_.begin(), patched_.end(), uint64_t(0));
  spare.swap_with(*this);
  spare.kept = true;
}

void Translator::emit_thunks() {
  asmjit::CodeHolder code;
  const uint64_t base = memory_->run_address(0);
  code.init(asmjit::Environment::host(), base);
  code.setErrorHandler(&throw_when_out_of_memory);
  const jit::ThunkLabels labels = jit::emit_thunks(code, &step_in_place, &video_write);
  code.flatten();
  code.resolveUnresolvedLinks();
  code.relocateToBase(base);
  thunk_bytes_ = (code.codeSize() + 63) & ~size_t(63);
  code.copyFlattenedData(memory_->write_address(0), code.codeSize());
  thunks_->enter = base + code.labelOffsetFromBase(labels.enter);
  thunks_->exit = base + code.labelOffsetFromBase(labels.exit);
  thunks_->step = base + code.labelOffsetFromBase(labels.step);
  thunks_->step_flags = base + code.labelOffsetFromBase(labels.step_flags);
  thunks_->video_planes = base + code.labelOffsetFromBase(labels.video_planes);
  thunks_->video_interleaved = base + code.labelOffsetFromBase(labels.video_interleaved);
  thunks_->video_by_call = base + code.labelOffsetFromBase(labels.video_by_call);
  used_ = thunk_bytes_;
}

Translator::Slot& Translator::slot_at(uint32_t linear) {
  std::unique_ptr<SlotPage>& page = slots_[page_of(linear)];
  if (!page) page = std::make_unique<SlotPage>();
  return (*page)[in_page(linear)];
}

// The stub that ends every run from C++ (trap to native 0), taken here as the interpreter would
// take it: every far call from C++ comes back through it.
bool Translator::ends_run() {
  const uint8_t* at = cpu_.ram_ + exit_stub;
  if (at[0] != Cpu::trap_opcode || at[1] != uint8_t(Cpu::exit_native) ||
      at[2] != uint8_t(Cpu::exit_native >> 8))
    return false;
  cpu_.regs.ip = uint16_t(cpu_.regs.ip + 3);
  cpu_.clock_.advance(Nanos(cost::profile.by_opcode[Cpu::trap_opcode].reg) * cost::ns_per_cycle);
  ++cpu_.executed_;
  cpu_.attention_.set(Cpu::Attention::stop);
  return true;
}

bool Translator::run_region(bool counts) {
  dropped_.clear();
  if (!counts) event_coming_ = false;
  Regs& r = cpu_.regs;
  const uint16_t ip = r.ip;
  const uint32_t linear = (uint32_t(r.cs) << 4) + ip;
  if (linear == exit_stub && ends_run()) return true;
  if (ip > 0x10000 - window || linear + window > jit::plain_ram_end) return false;
  Slot& slot = slot_at(linear);
  const jit::WindowStores window = window_stores();
  Region* region = slot.regions;
  while (region && !region->made_for(r, window)) region = region->next;
  bool shelf_seen = false;  // looked through just now, for these registers
  if (!region && slot.shelved && !slot.shelf_looked) {
    // Code rewritten here may be what it was before: reviving costs no translation, so it is
    // looked for at the first arrival since the bytes changed, once.
    slot.shelf_looked = shelf_seen = true;
    arrivals_counted_[page_of(linear)] = 1;
    region = revive(slot);
  }
  if (!region) {
    // Nothing made now could run before the event a region was just stopped for.
    if (event_coming_) return false;
    if (translate_after_ != 0) {
      if (!counts) return false;
      arrivals_counted_[page_of(linear)] = 1;
      const bool at_once = slot.remade && slot.backoff == 0;
      if (!at_once && ++slot.arrivals < translate_after_ << slot.backoff) return false;
      slot.arrivals = 0;
    }
    region = translate(linear, slot, shelf_seen);
    if (!region) return false;
  }
  if (!region->code) return false;
  ++region->runs;

  // Every boundary up to the region's next check must come before the next event.
  const Nanos left = cpu_.clock_.next_due() - cpu_.clock_.now();
  if (left <= 0) return false;
  const uint64_t budget =
      std::min<uint64_t>(uint64_t(left - 1) / cost::ns_per_cycle + 1, jit::max_budget_cycles);
  if (region->entry_span >= budget) {
    event_coming_ = true;
    return false;
  }

  copy_registers(state_.regs, r);
  set_video();
  state_.limit = budget << jit::acc_cycle_shift;
  state_.dropped = 0;
  state_.out_of_time = 0;
  current_ = region;
  using Enter = void (*)(jit::State*, const void*);
  reinterpret_cast<Enter>(thunks_->enter)(&state_, region->code);
  current_ = nullptr;
  event_coming_ = state_.out_of_time;
  copy_registers(r, state_.regs);
  const uint64_t instructions = state_.acc & jit::acc_instruction_mask;
  cpu_.clock_.advance(Nanos(state_.acc >> jit::acc_cycle_shift) * cost::ns_per_cycle);
  cpu_.executed_ += instructions;
  ++stats_.runs;
  stats_.instructions += instructions;
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  // Back at the stub that ends a far call from C++ with nothing due: take it now, as the run
  // loop's next turn would.
  if ((uint32_t(r.cs) << 4) + r.ip == exit_stub && !cpu_.clock_.event_due() &&
      !cpu_.attention_.any())
    ends_run();
  return true;
}

Translator::Region* Translator::translate(uint32_t linear, Slot& slot, bool shelf_seen) {
  if (out_of_memory_) return nullptr;
  unsigned variants = 0;
  for (const Region* r = slot.regions; r; r = r->next) ++variants;
  if (variants >= max_variants) return nullptr;
  if (!shelf_seen)
    if (Region* again = revive(slot)) return again;
  const jit::RegionKey key = key_of(cpu_.regs);
  if (regions_.size() >= max_regions) flush();
  jit::Plan plan = jit::make_plan(cpu_.ram_, key, cpu_.regs.ip, patched_.data());
  auto region = std::make_unique<Region>();
  region->linear = linear;
  region->key = key;
  region->uses = plan.uses;
  cover(*region, plan);
  // Its own pages hold code from now on, before its stores are told which pages need no check.
  for (const Region::Cover& c : region->covers) cpu_.mark_code(c.page << Memory::code_page_bits);
  if (!plan.empty()) {
    choose_unchecked_stores(plan, *region);
    region->code = emit(plan, region->stores_inline);  // may flush everything, `slot` stays
    region->entry_span = plan.blocks[size_t(plan.entry)].span;
  }
  region->index = regions_.size();
  ++stats_.regions;
  regions_.push_back(std::move(region));
  enlist(regions_.back().get());
  return regions_.back().get();
}

// Runs from its address from now on, and is dropped when a byte it was made from changes.
void Translator::enlist(Region* region) {
  Slot& slot = slot_at(region->linear);
  region->next = slot.regions;
  slot.regions = region;
  for (const Region::Cover& c : region->covers) {
    by_page_[c.page].push_back(region);
    for (size_t w = 0; w < 4; ++w) depended_[c.page][w] |= c.bytes[w] & ~c.live[w];
  }
  for (const Pages& p : region->unchecked)
    for (unsigned page = p.first; page <= p.last; ++page)
      unchecked_by_page_[page].push_back(region);
}

// Stores through a segment known here whose pages of RAM hold no code now skip the check of
// the page marks; the region is dropped when one of those pages is marked.
void Translator::choose_unchecked_stores(jit::Plan& plan, Region& region) {
  // The pages looked at last: the stores of a region mostly go through one segment.
  Pages looked{1, 0};
  bool without_code = false;
  for (uint32_t i = 0; i < plan.insns.size(); ++i) {
    const jit::Insn& in = plan.insns[i];
    const uint8_t seg = jit::store_segment(in);
    if (!in.stores || in.kind == jit::Kind::in_place || !plan.segment_known(seg, i)) continue;
    const uint32_t base = plan.segment_base(seg, i);
    const bool one_address = in.rm_memory && in.form == 8 && seg == in.seg;
    const uint32_t first = one_address ? base + in.disp : base;
    const uint32_t last =
        std::min(one_address ? first + in.word : base + 0xFFFF, jit::plain_ram_end - 1);
    if (first > last) {  // all of it past plain RAM, where no store is checked for code
      plan.unchecked_store[i] = true;
      continue;
    }
    const Pages pages{page_of(first), page_of(last)};
    if (!(pages == looked)) looked = pages, without_code = no_code_on(pages);
    if (!without_code) continue;
    plan.unchecked_store[i] = true;
    if (std::find(region.unchecked.begin(), region.unchecked.end(), pages) ==
        region.unchecked.end())
      region.unchecked.push_back(pages);
  }
}

bool Translator::no_code_on(const Pages& pages) const {
  const uint8_t* marks = cpu_.mem_.code_page_flags();
  for (unsigned page = pages.first; page <= pages.last; ++page)
    if (marks[page]) return false;
  return true;
}

void Translator::page_marked(unsigned page) {
  // drop() takes each out of the list.
  while (!unchecked_by_page_[page].empty()) drop(unchecked_by_page_[page].back());
}

// A shelved region for the registers the run starts with whose bytes are back as they were,
// enlisted again.
Translator::Region* Translator::revive(Slot& slot) {
  Region* before = nullptr;
  for (Region** link = &slot.shelved; *link; before = *link, link = &(*link)->next) {
    Region* r = *link;
    if (!r->made_for(cpu_.regs, window_stores()) || !made_again(*r)) continue;
    if (!std::all_of(r->unchecked.begin(), r->unchecked.end(),
                     [this](const Pages& p) { return no_code_on(p); }))
      continue;
    *link = r->next;
    if (slot.shelved_last == r) slot.shelved_last = before;
    --slot.shelf;
    slot.backoff = 0;
    r->revived = true;
    enlist(r);
    return r;
  }
  return nullptr;
}

// The bytes `region` was made from are in RAM again.
bool Translator::made_again(const Region& region) const {
  if (region.solid.empty()) return region.matches(cpu_.ram_);
  // The last byte first: shapes of one routine mostly share a start, not an end (the RETF).
  const uint8_t* code = cpu_.ram_ + region.linear;
  const size_t n = region.solid.size();
  return code[n - 1] == region.solid[n - 1] && std::memcmp(code, region.solid.data(), n) == 0;
}

// The bytes the region was made from; a region with nothing to run stands for the first
// instruction, which the interpreter runs until its bytes change.
void Translator::cover(Region& region, const jit::Plan& plan) {
  size_t near = 0;  // the cover of the byte before, mostly this one's
  // A byte is live only where every instruction made from it reads it as it runs: the live
  // immediate of one instruction may be the opcode or ModRM byte of another, decoded from
  // another start, whose translation goes stale when it changes.
  const auto add = [&region, &near](uint32_t linear, bool live) {
    if (near >= region.covers.size() || region.covers[near].page != page_of(linear))
      near = size_t(&region.cover_of(page_of(linear)) - region.covers.data());
    Region::Cover& c = region.covers[near];
    const unsigned at = in_page(linear);
    const uint64_t bit = uint64_t(1) << (at & 63);
    uint64_t &bytes = c.bytes[at >> 6], &live_bytes = c.live[at >> 6];
    const bool decoded_before = (bytes & bit) && !(live_bytes & bit);
    bytes |= bit;
    if (!live)
      live_bytes &= ~bit;
    else if (!decoded_before)
      live_bytes |= bit;
  };
  if (plan.empty()) {
    for (uint32_t b = 0; b < window; ++b) add(region.linear + b, false);
    return;
  }
  for (const jit::Insn& in : plan.insns) {
    if (in.kind == jit::Kind::exit) continue;
    for (unsigned b = 0; b < in.length; ++b) {
      const uint32_t at = plan.linear(uint16_t(in.ip + b));
      const bool immediate = in.imm_size && b >= in.imm_offset && b < in.imm_offset + in.imm_size;
      if (immediate) set_bit(immediates_, at);
      add(at, immediate && in.live_imm);
    }
  }
  uint32_t covered = 0, live = 0, first = Memory::size, last = 0;
  for (Region::Cover& c : region.covers) {
    std::copy_n(cpu_.ram_ + (c.page << Memory::code_page_bits), 256, c.was.begin());
    for (size_t w = 0; w < 4; ++w) {
      if (!c.bytes[w]) continue;
      const uint32_t at = (c.page << Memory::code_page_bits) + uint32_t(64 * w);
      covered += unsigned(std::popcount(c.bytes[w]));
      live += unsigned(std::popcount(c.live[w]));
      first = std::min(first, at + unsigned(std::countr_zero(c.bytes[w])));
      last = std::max(last, at + 63 - unsigned(std::countl_zero(c.bytes[w])));
    }
  }
  // Solid: every byte from its address to its last is one it was made from, none read live.
  if (live == 0 && first == region.linear && last + 1 - first == covered)
    region.solid.assign(cpu_.ram_ + first, cpu_.ram_ + last + 1);
}

const void* Translator::emit(const jit::Plan& plan, jit::WindowStores& stores_inline) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    asmjit::CodeHolder code;
    const uint64_t base = memory_->run_address(used_);
    code.init(asmjit::Environment::host(), base);
    code.setErrorHandler(&throw_when_out_of_memory);
    try {
      if (!jit::emit_region(code, plan, *thunks_, window_stores(), stores_inline)) return nullptr;
    } catch (const std::bad_alloc&) {
      // The emitter's working memory is not to be had: no more translations, the interpreter
      // runs what is not translated yet.
      out_of_memory_ = true;
      return nullptr;
    }
    if (code.flatten() != asmjit::kErrorOk || code.resolveUnresolvedLinks() != asmjit::kErrorOk)
      return nullptr;
    const size_t size = code.codeSize();
    if (used_ + size > memory_->size()) {
      flush();
      continue;
    }
    if (code.relocateToBase(base) != asmjit::kErrorOk) return nullptr;
    code.copyFlattenedData(memory_->write_address(used_), size);
    used_ = (used_ + size + 15) & ~size_t(15);
    return reinterpret_cast<const void*>(base);
  }
  return nullptr;  // larger than the whole buffer
}

// Word by word of the tables' bits (a word of them never spans two pages), byte by byte only
// where a region depends on one.
void Translator::code_written(uint32_t linear, unsigned count) {
  for (unsigned n = 0; n < count;) {
    const uint32_t at = (linear + n) & (Memory::size - 1);
    const unsigned first = at & 63, bytes = std::min(64 - first, count - n);
    const uint64_t mask = (bytes == 64 ? ~uint64_t(0) : (uint64_t(1) << bytes) - 1) << first;
    const uint32_t word = at >> 6, page = page_of(at);
    patched_[word] |= immediates_[word] & mask;
    forget_arrivals(page);
    uint64_t& depended = depended_[page][in_page(at) >> 6];
    for (uint64_t hit = depended & mask; hit != 0;) {
      const unsigned b = unsigned(std::countr_zero(hit));
      const uint32_t byte = (at & ~uint32_t(63)) + b;
      std::vector<Region*>& list = by_page_[page];
      for (size_t k = 0; k < list.size();) {
        if (list[k]->made_from(byte)) {
          drop(list[k]);  // takes it out of `list`, and the page's bits are gathered again
        } else {
          ++k;
        }
      }
      hit = b == 63 ? 0 : depended & mask & (~uint64_t(0) << (b + 1));
    }
    n += bytes;
  }
}

void Translator::drop(Region* region) {
  if (region == current_) state_.dropped = 1;
  Slot& slot = slot_at(region->linear);
  Region** link = &slot.regions;
  while (*link != region) link = &(*link)->next;
  *link = region->next;
  // The shelf keeps the shapes seen here; full of ones that never came back, it says that the
  // code here is new every time.
  if (!region->revived && region->runs < runs_worth_translating && slot.shelf >= max_shelf &&
      slot.backoff < max_backoff)
    ++slot.backoff;
  slot.remade = region->runs > 1;
  for (const Region::Cover& c : region->covers) {
    std::vector<Region*>& list = by_page_[c.page];
    list.erase(std::find(list.begin(), list.end(), region));
    gather_dependences(c.page);
  }
  for (const Pages& p : region->unchecked) {
    for (unsigned page = p.first; page <= p.last; ++page) {
      std::vector<Region*>& list = unchecked_by_page_[page];
      list.erase(std::find(list.begin(), list.end(), region));
    }
  }
  if (region->code && slot.shelf < max_shelf) {
    region->next = nullptr;
    (slot.shelved_last ? slot.shelved_last->next : slot.shelved) = region;
    slot.shelved_last = region;
    ++slot.shelf;
    return;
  }
  const size_t i = region->index;
  dropped_.push_back(std::move(regions_[i]));
  if (i + 1 != regions_.size()) {
    regions_[i] = std::move(regions_.back());
    regions_[i]->index = i;
  }
  regions_.pop_back();
}

// The code on `page` changed: what the run loop arrived at there so far counts no more, and
// the shelves there may have what it is now.
void Translator::forget_arrivals(unsigned page) {
  if (!arrivals_counted_[page]) return;
  arrivals_counted_[page] = 0;
  for (Slot& s : *slots_[page]) s.arrivals = 0, s.shelf_looked = false;
}

void Translator::gather_dependences(unsigned page) {
  std::array<uint64_t, 4>& bits = depended_[page];
  bits.fill(0);
  for (const Region* r : by_page_[page])
    for (const Region::Cover& c : r->covers)
      if (c.page == page)
        for (size_t w = 0; w < 4; ++w) bits[w] |= c.bytes[w] & ~c.live[w];
}

void Translator::flush() {
  for (std::unique_ptr<SlotPage>& page : slots_)
    if (page) page->fill(Slot{});
  for (std::vector<Region*>& list : by_page_) list.clear();
  for (std::vector<Region*>& list : unchecked_by_page_) list.clear();
  std::fill(depended_.begin(), depended_.end(), std::array<uint64_t, 4>{});
  for (std::unique_ptr<Region>& r : regions_) dropped_.push_back(std::move(r));
  regions_.clear();
  used_ = thunk_bytes_;
  ++stats_.flushes;
}

jit::WindowStores Translator::window_stores() const {
  const VideoStores* stores = cpu_.mem_.video_stores();
  if (!stores || !stores->direct) return jit::WindowStores::by_piece;
  return stores->interleaved ? jit::WindowStores::chain4 : jit::WindowStores::planes;
}

void Translator::set_video() {
  const VideoStores* stores = cpu_.mem_.video_stores();
  switch (window_stores()) {
    case jit::WindowStores::by_piece:
      state_.video_store = thunks_->video_by_call;
      break;
    case jit::WindowStores::chain4:
      state_.video_store = thunks_->video_interleaved;
      break;
    case jit::WindowStores::planes:
      state_.video_store = thunks_->video_planes;
      break;
  }
  for (int p = 0; p < 4; ++p) {
    uint8_t* plane = stores ? stores->plane[size_t(p)] : nullptr;
    state_.video_plane[p] = plane ? plane : video_spare_.data();
    state_.video_chain4_at[p] = reinterpret_cast<uint64_t>(state_.video_plane[p]) - uint64_t(p);
  }
}

uint32_t Translator::step_in_place(jit::State* state, uint32_t ip) {
  // Entered from host code: the thunks keep the stack aligned as C++ expects (the debug builds'
  // tests check it, since a misaligned stack fails only in code that happens to need it).
  assert((reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) & 15) == 0);
  Translator& t = *static_cast<Translator*>(state->translator);
  Cpu& cpu = t.cpu_;
  copy_registers(cpu.regs, state->regs);
  cpu.regs.ip = uint16_t(ip);
  try {
    cpu.run_in_place();
  } catch (...) {
    // Nothing may unwind through host code: the region leaves, and run_region throws it.
    t.error_ = std::current_exception();
    state->dropped = 1;
  }
  state->regs = cpu.regs;
  return state->dropped;
}

void Translator::video_write(jit::State* state, uint32_t offset, uint32_t value) {
  Translator& t = *static_cast<Translator*>(state->translator);
  t.cpu_.mem_.write8(Memory::video_base + offset, uint8_t(value));
}

TranslatorStats Translator::stats() const {
  TranslatorStats s = stats_;
  s.code_bytes = used_ - thunk_bytes_;
  return s;
}

}  // namespace pc
