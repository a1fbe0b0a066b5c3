#include "pc/cpu/translator_plan.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>

#include "pc/cpu/cost.h"
#include "pc/memory.h"

namespace pc::jit {

namespace {

// Translated code lies in plain RAM below the video window and at least this far from its
// segment's end, as the decoded-instruction cache's entries do.
constexpr unsigned decode_window = 16;

// The plan's instruction at each IP: open addressing in a table twice as large as a plan can
// grow (its instructions and an exit for each branch), so that planning allocates nothing per
// instruction. Slots hold the index plus one: an empty table is all zeros.
class IpIndex {
 public:
  static constexpr uint32_t none = UINT32_MAX;
  uint32_t find(uint16_t ip) const {
    for (size_t at = slot(ip);; at = (at + 1) % slots)
      if (index_[at] == 0 || ip_[at] == ip) return uint32_t(index_[at]) - 1;
  }
  // A bit by IP: most IPs looked for are not there yet, which a probe finds out more slowly.
  bool contains(uint16_t ip) const { return present_[ip]; }
  void set(uint16_t ip, uint32_t index) {
    present_[ip] = true;
    size_t at = slot(ip);
    while (index_[at] != 0 && ip_[at] != ip) at = (at + 1) % slots;
    ip_[at] = ip, index_[at] = uint16_t(index + 1);
  }

 private:
  static constexpr size_t slots = 4096;
  static_assert(slots >= 4 * max_region_insns && slots < 0xFFFF);
  static size_t slot(uint16_t ip) { return (ip * 40503u) % slots; }
  std::array<uint16_t, slots> index_{};
  std::array<uint16_t, slots> ip_;  // where index_ is not 0
  std::bitset<0x10000> present_;
};

class Planner {
 public:
  static constexpr size_t usual_insns = max_region_insns / 2;

  Planner(const uint8_t* ram, const RegionKey& key, uint16_t entry_ip, const uint64_t* patched)
      : ram_(ram), patched_(patched) {
    plan_.key = key;
    plan_.entry_ip = entry_ip;
    // Room for most regions at once, not grown from one instruction by doubling (grown push by
    // push, these took a tenth of planning's time in reallocations under the sanitizer).
    plan_.insns.reserve(usual_insns);
    order_.reserve(usual_insns);
    plan_.blocks.reserve(short_region);
    starts_.reserve(short_region);
  }

  Plan run() {
    explore();
    build_blocks();
    find_checks();
    propagate_known();
    find_entry_uses();
    mark_exits_after_stores();
    compute_liveness();
    plan_.unchecked_store.assign(plan_.insns.size(), false);
    return std::move(plan_);
  }

 private:
  bool translatable_at(uint16_t ip) const {
    const uint32_t linear = plan_.linear(ip);
    return ip <= 0x10000 - decode_window && linear + decode_window <= plain_ram_end;
  }

  // Bit i: byte linear + i was rewritten since it was translated. Translated code lies below
  // the video window, so the word after `linear`'s is still RAM's.
  uint16_t patched_from(uint32_t linear) const {
    const size_t word = linear >> 6, shift = linear & 63;
    const uint64_t low = patched_[word] >> shift;
    return uint16_t(shift == 0 ? low : low | patched_[word + 1] << (64 - shift));
  }

  // An instruction the region does not run: it leaves there.
  void add_exit(uint16_t ip) {
    Insn exit;
    exit.ip = ip;
    exit.uses = arith_flags;
    at_.set(ip, uint32_t(plan_.insns.size()));
    plan_.insns.push_back(exit);
  }

  void explore() {
    std::vector<uint16_t> work = {plan_.entry_ip};
    while (!work.empty()) {
      uint16_t ip = work.back();
      work.pop_back();
      while (!at_.contains(ip)) {
        if (plan_.insns.size() >= max_region_insns || !translatable_at(ip)) {
          add_exit(ip);
          break;
        }
        const uint32_t linear = plan_.linear(ip);
        // Decoded where the plan keeps it; an instruction it cannot run is the exit there.
        at_.set(ip, uint32_t(plan_.insns.size()));
        const Insn& in = plan_.insns.emplace_back();
        decode(ram_ + linear, ip, patched_from(linear), plan_.insns.back());
        if (in.kind == Kind::exit) break;
        if (in.kind == Kind::jcc || in.kind == Kind::loop || in.kind == Kind::jmp ||
            in.kind == Kind::call) {
          work.push_back(in.target);
          lead(in.target);
        }
        if (in.kind == Kind::jcc || in.kind == Kind::loop) lead(in.next_ip());
        if (in.ends_block() && in.kind != Kind::jcc && in.kind != Kind::loop) break;
        ip = in.next_ip();
      }
    }
    lead(plan_.entry_ip);
    for (const Insn& in : plan_.insns)
      if (in.kind == Kind::exit) lead(in.ip);
  }

  void lead(uint16_t ip) {
    if (!leaders_[ip]) leaders_[ip] = true, starts_.push_back(ip);
  }

  // Blocks in IP order. A block ends at a branch, before the next leader, or where it has
  // gathered enough cycles (its successor then becomes a leader too).
  void build_blocks() {
    std::vector<uint16_t>& starts = starts_;
    std::sort(starts.begin(), starts.end());
    for (size_t s = 0; s < starts.size(); ++s) {
      const uint16_t start = starts[s];
      Block b;
      b.start = start;
      b.first = uint32_t(order_.size());
      uint16_t ip = start;
      for (uint32_t at = at_.find(ip);;) {
        const Insn& in = plan_.insns[at];
        if (in.kind == Kind::exit) {
          if (b.count == 0) b.exit = true, b.count = 1, order_.push_back(at);
          break;
        }
        order_.push_back(at);
        ++b.count;
        b.cycles += in.cycles;
        if (in.ends_block()) break;
        ip = in.next_ip();
        if (leaders_[ip]) break;
        // Straight code was found in order: the next instruction mostly follows this one.
        at = at + 1 < plan_.insns.size() && plan_.insns[at + 1].ip == ip ? at + 1 : at_.find(ip);
        if (b.cycles >= max_block_cycles) {
          leaders_[ip] = true;
          starts.insert(std::upper_bound(starts.begin() + long(s) + 1, starts.end(), ip), ip);
          break;
        }
      }
      plan_.blocks.push_back(b);
    }
    // Reorder the instructions so that each block's are consecutive (straight code explored in
    // order already is).
    bool in_order = order_.size() == plan_.insns.size();
    for (uint32_t n = 0; in_order && n < order_.size(); ++n) in_order = order_[n] == n;
    if (!in_order) {
      std::vector<Insn> ordered;
      ordered.reserve(order_.size());
      for (uint32_t i : order_) ordered.push_back(plan_.insns[i]);
      plan_.insns = std::move(ordered);
    }
    // The blocks are in IP order.
    const auto block_at = [this](uint16_t start) {
      return int(std::lower_bound(plan_.blocks.begin(), plan_.blocks.end(), start,
                                  [](const Block& b, uint16_t ip) { return b.start < ip; }) -
                 plan_.blocks.begin());
    };
    plan_.entry = block_at(plan_.entry_ip);
    for (Block& b : plan_.blocks) {
      if (b.exit) continue;
      const Insn& last = plan_.insns[b.first + b.count - 1];
      switch (last.kind) {
        case Kind::jcc:
        case Kind::loop:
          b.taken = block_at(last.target);
          b.next = block_at(last.next_ip());
          plan_.blocks[size_t(b.taken)].taken_target = true;
          break;
        case Kind::jmp:
        case Kind::call:
          b.taken = block_at(last.target);
          break;
        case Kind::ret:
        case Kind::jmp_indirect:
        case Kind::call_indirect:
          break;
        default:
          b.next = block_at(last.next_ip());
          break;
      }
    }
  }

  // A block's successors, the taken branch first: at most two, held in place, since every
  // pass over the blocks asks for them (a vector each time was a fifth of planning's time).
  struct Successors {
    std::array<int, 2> block{};
    size_t count = 0;
    const int* begin() const { return block.data(); }
    const int* end() const { return block.data() + count; }
  };
  Successors successors(const Block& b) const {
    Successors s;
    if (b.taken >= 0) s.block[s.count++] = b.taken;
    if (b.next >= 0) s.block[s.count++] = b.next;
    return s;
  }
  uint32_t edge_cycles(const Block& b, int to) const {
    const Insn& last = plan_.insns[b.first + b.count - 1];
    const bool conditional = last.kind == Kind::jcc || last.kind == Kind::loop;
    return conditional && to == b.taken ? cost::profile.branch_taken : 0;
  }

  // Every loop comes round through the target of a back edge of a depth-first walk: a check
  // there bounds every path. Then spans: where a path from a check would run too long, its
  // successors get checks of their own.
  void find_checks() {
    std::vector<Block>& blocks = plan_.blocks;
    std::vector<uint8_t> state(blocks.size(), 0);  // 0 new, 1 on the stack, 2 done
    std::vector<std::pair<int, size_t>> stack = {{plan_.entry, 0}};
    state[size_t(plan_.entry)] = 1;
    while (!stack.empty()) {
      auto& [b, next] = stack.back();
      const Successors succ = successors(blocks[size_t(b)]);
      if (next == succ.count) {
        state[size_t(b)] = 2;
        stack.pop_back();
        continue;
      }
      const int s = succ.block[next++];
      if (state[size_t(s)] == 1) blocks[size_t(s)].check = true;
      if (state[size_t(s)] == 0) {
        state[size_t(s)] = 1;
        stack.push_back({s, 0});
      }
    }
    for (bool changed = true; changed;) {
      changed = false;
      std::vector<int64_t> span(blocks.size(), -1);
      for (size_t b = 0; b < blocks.size(); ++b) {
        if (this->span(int(b), span) > max_span_cycles) {
          for (int s : successors(blocks[b]))
            if (!blocks[size_t(s)].check) blocks[size_t(s)].check = changed = true;
        }
      }
      if (!changed)
        for (size_t b = 0; b < blocks.size(); ++b) blocks[b].span = uint32_t(span[b]);
    }
  }

  // The most cycles from the start of `b` to the next check or exit. Paths without a check
  // form no cycle, so the recursion ends.
  int64_t span(int b, std::vector<int64_t>& memo) const {
    if (memo[size_t(b)] >= 0) return memo[size_t(b)];
    const Block& block = plan_.blocks[size_t(b)];
    int64_t most = 0;
    for (int s : successors(block)) {
      const Block& to = plan_.blocks[size_t(s)];
      if (to.check || to.exit) continue;
      most = std::max(most, int64_t(edge_cycles(block, s)) + span(s, memo));
    }
    return memo[size_t(b)] = int64_t(block.cycles) + most;
  }

  // Forward: which segment values and which direction are known at each instruction, block
  // by block from the entry, a block again whenever what reaches its start changes.
  void propagate_known() {
    const size_t n = plan_.blocks.size();
    Known entry;
    entry.ds_known = entry.ds_entry = true;
    entry.ds = plan_.key.ds;
    entry.es_known = entry.es_entry = true;
    entry.es = plan_.key.es;
    entry.df = plan_.key.df ? 1 : 0;
    entry.df_entry = true;
    for (const Block& b : plan_.blocks)
      entered_again_ |= b.taken == plan_.entry || b.next == plan_.entry;
    std::vector<Known> in(n);
    std::vector<bool> reached(n, false), queued(n, false);
    in[size_t(plan_.entry)] = entry;
    reached[size_t(plan_.entry)] = queued[size_t(plan_.entry)] = true;
    plan_.known.assign(plan_.insns.size(), Known{});
    std::vector<size_t> work = {size_t(plan_.entry)};
    while (!work.empty()) {
      const size_t b = work.back();
      work.pop_back();
      queued[b] = false;
      // Through a pointer, so that each copy is one of memory: a Known held in registers
      // went to the stack a field at a time and was read back whole for every instruction.
      const Known* k = &in[b];
      Known changed;
      const Block& block = plan_.blocks[b];
      for (uint32_t i = block.first; i < block.first + block.count; ++i) {
        plan_.known[i] = *k;
        if (changes_known(plan_.insns[i])) {
          changed = after(*k, i, i > block.first ? &plan_.insns[i - 1] : nullptr);
          k = &changed;
        }
      }
      for (int s : successors(block)) {
        const size_t to = size_t(s);
        const Known merged = reached[to] ? meet(in[to], *k) : *k;
        if (reached[to] && merged == in[to]) continue;
        in[to] = merged;
        reached[to] = true;
        if (!queued[to]) queued[to] = true, work.push_back(to);
      }
    }
  }

  static bool changes_known(const Insn& in) {
    return in.kind == Kind::mov_to_sreg || in.kind == Kind::load_far ||
           (in.kind == Kind::pop && in.source == Source::sreg) || in.kind == Kind::flag_op;
  }

  static Known meet(const Known& a, const Known& b) {
    Known m;
    m.ds_known = a.ds_known && b.ds_known && a.ds == b.ds;
    m.ds = m.ds_known ? a.ds : 0;
    m.es_known = a.es_known && b.es_known && a.es == b.es;
    m.es = m.es_known ? a.es : 0;
    m.df = a.df == b.df ? a.df : -1;
    m.ds_from = a.ds_from == b.ds_from ? a.ds_from : Known::none;
    m.es_from = a.es_from == b.es_from ? a.es_from : Known::none;
    m.ds_known = m.ds_known && (a.ds_from == b.ds_from);
    m.es_known = m.es_known && (a.es_from == b.es_from);
    // A value known on both paths is the entry's wherever one of them brings the entry's: code
    // taking it as known relies on the entry as much as on the path that set it.
    m.ds_entry = m.ds_known && (a.ds_entry || b.ds_entry);
    m.es_entry = m.es_known && (a.es_entry || b.es_entry);
    m.df_entry = m.df >= 0 && (a.df_entry || b.df_entry);
    return m;
  }

  Known after(Known k, uint32_t i, const Insn* previous) const {
    const Insn& in = plan_.insns[i];
    auto set_seg = [&k](uint8_t seg, bool known, uint16_t value) {
      if (seg == seg_ds)
        k.ds_known = known, k.ds = known ? value : 0, k.ds_entry = false, k.ds_from = Known::none;
      if (seg == seg_es)
        k.es_known = known, k.es = known ? value : 0, k.es_entry = false, k.es_from = Known::none;
    };
    switch (in.kind) {
      case Kind::mov_to_sreg: {
        // MOV r16,imm16 right before gives the value (the show's "mov ax,seg; mov ds,ax").
        const bool from_immediate = !in.rm_memory && previous && previous->kind == Kind::mov &&
                                    previous->word && !previous->rm_memory &&
                                    previous->source == Source::imm && !previous->live_imm &&
                                    previous->rm == in.rm;
        set_seg(in.reg, from_immediate, from_immediate ? previous->imm : 0);
        // The region's first instruction, never come back to, finds the entry's registers
        // (the generated routines' "mov ds,ax").
        if (!from_immediate && !in.rm_memory && i == plan_.blocks[size_t(plan_.entry)].first &&
            !entered_again_) {
          set_seg(in.reg, true, plan_.key.gpr[in.rm]);
          (in.reg == seg_ds ? k.ds_from : k.es_from) = in.rm;
        }
        break;
      }
      case Kind::load_far:
        set_seg(in.sub, false, 0);
        break;
      case Kind::pop:
        if (in.source == Source::sreg) set_seg(in.reg, false, 0);
        break;
      case Kind::flag_op:
        if (in.opcode == 0xFC) k.df = 0, k.df_entry = false;
        if (in.opcode == 0xFD) k.df = 1, k.df_entry = false;
        break;
      default:
        break;
    }
    return k;
  }

  // The entry values the code relies on: those of the segments its memory operands use while
  // they still hold them, and the direction of its string instructions.
  void find_entry_uses() {
    EntryUses uses;  // here, not in the plan: kept in registers through the loop
    for (size_t i = 0; i < plan_.insns.size(); ++i) {
      const Insn& in = plan_.insns[i];
      const Known& k = plan_.known[i];
      const auto use = [&](uint8_t seg) {
        uses.ds |= seg == seg_ds && k.ds_entry;
        uses.es |= seg == seg_es && k.es_entry;
        const uint8_t from = seg == seg_ds ? k.ds_from : seg == seg_es ? k.es_from : Known::none;
        if (from != Known::none) uses.gprs |= uint8_t(1u << from);
      };
      if (in.kind == Kind::string) {
        const unsigned op = in.opcode & 0xFE;
        if (op == 0xA4 || op == 0xA6 || op == 0xAC) use(in.seg);
        if (op != 0xAC) use(seg_es);
        uses.df |= k.df_entry;
      } else if ((in.rm_memory && in.kind != Kind::lea) || in.kind == Kind::xlat) {
        use(in.seg);
      }
    }
    plan_.uses = uses;
  }

  // A store ends the region right after itself when it rewrites an instruction of the region
  // (other than an immediate the region reads as it runs): the bytes the region was made from
  // are then gone. A store to a known address that misses them never does, nor one through a
  // known segment whose 64 KiB hold none of them (the line copier's to the screen).
  void mark_exits_after_stores() {
    // Its bytes as ranges of linear addresses, first to last, in order and apart. A block's are
    // one range but for immediates read as it runs, and blocks are in IP order (apart from
    // code reached in the middle of an instruction), so there are few to sort.
    std::vector<std::pair<uint32_t, uint32_t>> own;
    const auto add = [&own](uint32_t first, uint32_t last) {
      if (first > last) return;
      if (!own.empty() && own.back().first <= first && own.back().second + 1 >= first) {
        own.back().second = std::max(own.back().second, last);
      } else {
        own.push_back({first, last});
      }
    };
    for (const Insn& in : plan_.insns) {
      if (in.kind == Kind::exit) continue;
      const uint32_t at = plan_.linear(in.ip);
      if (!in.live_imm) {
        add(at, at + in.length - 1u);
        continue;
      }
      add(at, at + in.imm_offset - 1u);
      add(at + in.imm_offset + in.imm_size, at + in.length - 1u);
    }
    std::sort(own.begin(), own.end());
    size_t kept = 0;
    for (size_t r = 1; r < own.size(); ++r) {
      if (own[r].first <= own[kept].second + 1) {
        own[kept].second = std::max(own[kept].second, own[r].second);
      } else {
        own[++kept] = own[r];
      }
    }
    own.resize(own.empty() ? 0 : kept + 1);
    const auto any_in = [&own](uint32_t first, uint32_t last) {  // linear, first <= last
      const auto it = std::lower_bound(
          own.begin(), own.end(), first,
          [](const std::pair<uint32_t, uint32_t>& r, uint32_t at) { return r.second < at; });
      return it != own.end() && it->first <= last;
    };
    const auto holds = [&any_in](uint32_t at) { return any_in(at, at); };
    plan_.may_exit_after.assign(plan_.insns.size(), false);
    for (size_t i = 0; i < plan_.insns.size(); ++i) {
      const Insn& in = plan_.insns[i];
      if (!in.stores) continue;
      const uint8_t seg = store_segment(in);
      if (!plan_.segment_known(seg, uint32_t(i))) {
        plan_.may_exit_after[i] = true;
        continue;
      }
      const uint32_t base = plan_.segment_base(seg, uint32_t(i));
      if (in.rm_memory && in.form == 8 && seg == in.seg) {
        const uint32_t at = (base + in.disp) & 0xFFFFF;
        plan_.may_exit_after[i] =
            holds(at) || (in.word && holds((at + 1) & 0xFFFFF)) || (in.word && in.disp == 0xFFFF);
        continue;
      }
      const uint32_t last = base + 0xFFFF;  // a word at offset FFFFh wraps within the segment
      plan_.may_exit_after[i] = last < Memory::size
                                    ? any_in(base, last)
                                    : any_in(base, Memory::size - 1) || any_in(0, last & 0xFFFFF);
    }
  }

  // Backward: the flags that must be right after each instruction. Every exit needs them all,
  // a check may exit at its block's start, and a store that may end the region exits after it.
  void compute_liveness() {
    std::vector<Block>& blocks = plan_.blocks;
    plan_.live_after.assign(plan_.insns.size(), 0);
    for (Block& b : blocks) b.live_in = (b.exit || b.check) ? arith_flags : 0;
    // Blocks that only ever go on to later ones are done in one pass from the last: no second
    // pass to find nothing changed.
    const auto later = [](int to, size_t n) { return to < 0 || to > int(n); };
    bool forward = true;
    for (size_t n = 0; n < blocks.size(); ++n)
      forward = forward && later(blocks[n].taken, n) && later(blocks[n].next, n);
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t n = blocks.size(); n-- > 0;) {
        Block& b = blocks[n];
        if (b.exit) continue;
        const Insn& last = plan_.insns[b.first + b.count - 1];
        uint16_t live = 0;
        const bool leaves = last.kind == Kind::ret || last.kind == Kind::jmp_indirect ||
                            last.kind == Kind::call_indirect;
        if (leaves) live = arith_flags;
        for (int s : successors(b)) live |= blocks[size_t(s)].live_in;
        for (uint32_t i = b.first + b.count; i-- > b.first;) {
          if (plan_.may_exit_after[i]) live = arith_flags;
          plan_.live_after[i] = live;
          const Insn& in = plan_.insns[i];
          live = uint16_t(in.uses | (live & ~in.defines));
        }
        if (b.check) live = arith_flags;
        if (live != b.live_in) b.live_in = live, changed = !forward;
      }
    }
  }

  static constexpr size_t short_region = 64;  // blocks, or their starts
  const uint8_t* ram_;
  const uint64_t* patched_;
  Plan plan_;
  IpIndex at_;  // instruction index by IP, before reordering
  std::bitset<0x10000> leaders_;
  std::vector<uint16_t> starts_;  // the leaders, as they were found
  std::vector<uint32_t> order_;
  bool entered_again_ = false;  // a branch goes back to the entry
};

}  // namespace

uint8_t store_segment(const Insn& in) {
  switch (in.kind) {
    case Kind::string:
      return seg_es;
    case Kind::push:
    case Kind::pushf:
    case Kind::call:
    case Kind::call_indirect:
    case Kind::in_place:
      return seg_ss;
    default:
      return in.seg;
  }
}

Plan make_plan(const uint8_t* ram, const RegionKey& key, uint16_t entry_ip,
               const uint64_t* patched) {
  return Planner(ram, key, entry_ip, patched).run();
}

}  // namespace pc::jit
