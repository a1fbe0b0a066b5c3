#pragma once
// The plan of one region: the guest code reachable from an entry by direct branches, cut into
// blocks, with what the emitter needs to know about it. The budget checks sit where a loop comes
// round (and wherever a path would otherwise run too long), so a region never runs past an
// instruction boundary at which an event falls due; the arithmetic flags are computed only where
// something can read them, an exit from the region included.
#include <array>
#include <cstdint>
#include <vector>

#include "pc/cpu/translator_decode.h"

namespace pc::jit {

// What a region is translated for: the entry's CS (IP and linear address go together) and SS,
// and the DS, ES and direction flag found at its entry, which it may take as known (it is then
// made again for other values: Plan::uses says which it did).
struct RegionKey {
  uint16_t cs = 0, ss = 0, ds = 0, es = 0;
  bool df = false;
  std::array<uint16_t, 8> gpr{};  // AX CX DX BX SP BP SI DI
};

// Segment registers and the direction flag as far as they are known where an instruction
// starts; `*_entry`: some path to here still has the value the region was entered with;
// `*_from`: the value a general register had there (the segment was loaded from it first
// thing), or none.
struct Known {
  static constexpr uint8_t none = 0xFF;
  bool ds_known = false, es_known = false;
  bool ds_entry = false, es_entry = false, df_entry = false;
  uint8_t ds_from = none, es_from = none;
  uint16_t ds = 0, es = 0;
  int8_t df = -1;  // -1 unknown, else 0 or 1
  bool operator==(const Known&) const = default;
};

// Which of the entry's values a region's code took as known.
struct EntryUses {
  bool ds = false, es = false, df = false;
  uint8_t gprs = 0;  // bit n: general register n
};

struct Block {
  uint16_t start = 0;
  uint32_t first = 0, count = 0;  // instructions first .. first + count - 1 of the plan
  bool exit = false;              // the region leaves at `start` (the interpreter runs it)
  int taken = -1;                 // block of the branch target, if the last instruction branches
  int next = -1;                  // block that follows when no branch is taken
  uint32_t cycles = 0;            // of all its instructions
  bool check = false;             // a budget check at its start
  uint32_t span = 0;              // most cycles from its start to the next check or exit
  uint16_t live_in = 0;           // arithmetic flags that must be right at its start
  bool taken_target = false;      // entered by a taken branch (which costs extra cycles)
};

struct Plan {
  RegionKey key;
  uint16_t entry_ip = 0;
  std::vector<Insn> insns;
  std::vector<Known> known;          // per instruction, as it starts
  std::vector<uint16_t> live_after;  // per instruction: flags that must be right after it
  std::vector<bool> may_exit_after;  // per instruction: a store that may end the region
  std::vector<Block> blocks;         // in IP order
  int entry = 0;
  EntryUses uses;

  // Stores whose page marks the code does not check: their segment's pages hold no code now
  // (the translator decides, and drops the region when one of those pages comes to).
  std::vector<bool> unchecked_store;

  bool empty() const { return blocks[size_t(entry)].exit; }
  uint32_t linear(uint16_t ip) const { return ((uint32_t(key.cs) << 4) + ip) & 0xFFFFF; }
  // Whether the value of segment register `seg` is known where instruction `i` starts, and its
  // linear base then.
  bool segment_known(uint8_t seg, uint32_t i) const {
    const Known& k = known[i];
    return seg == seg_cs || seg == seg_ss || (seg == seg_ds && k.ds_known) ||
           (seg == seg_es && k.es_known);
  }
  uint32_t segment_base(uint8_t seg, uint32_t i) const {
    const Known& k = known[i];
    const uint16_t value = seg == seg_cs   ? key.cs
                           : seg == seg_ss ? key.ss
                           : seg == seg_ds ? k.ds
                                           : k.es;
    return uint32_t(value) << 4;
  }
};

// Limits that keep a region small and its spans within what the emitted checks can hold.
constexpr unsigned max_region_insns = 1024;
constexpr uint32_t max_block_cycles = 512;
constexpr uint32_t max_span_cycles = 1536;

// The segment an instruction's store goes through.
uint8_t store_segment(const Insn& in);

// `ram` is the machine's RAM; `patched` has a bit for each of its bytes (bit n of word
// linear / 64: byte linear) that says it was rewritten since it was translated.
Plan make_plan(const uint8_t* ram, const RegionKey& key, uint16_t entry_ip,
               const uint64_t* patched);

}  // namespace pc::jit
