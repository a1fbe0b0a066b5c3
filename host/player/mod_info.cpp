/*
 * Reads what a module's leading bytes say about it and decides whether the loader can play it as
 * meant. module_facts first gets the layout, which fixes how many instrument headers are read,
 * then takes the title and headers from fixed offsets. The verdict goes from firm evidence to
 * weak: another format's mark, an accepted tag, another tracker's tag, and last the plausibility
 * of the header values.
 */
#include "host/player/mod_info.h"

#include <cctype>
#include <cstring>

#include "host/base/cp437.h"

namespace host {

namespace {

// The title fills bytes 0 to 19, then the headers follow 30 bytes apart: the first at 20, the
// second at 50.
constexpr size_t name_bytes = 22, header_bytes = 30, first_header = 20;

// Bytes as text: code page 437, control bytes as blanks, trailing blanks and zeros dropped.
std::string text_of(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
  std::string raw;
  for (size_t i = at; i < at + count && i < bytes.size(); ++i) {
    // A zero ends the text early, so leftovers behind it in the fixed-width field are not shown.
    if (bytes[i] == 0) break;
    raw += bytes[i] < 0x20 || bytes[i] == 0x7F ? ' ' : char(bytes[i]);
  }
  while (!raw.empty() && raw.back() == ' ') raw.pop_back();
  return cp437_to_utf8(raw);
}

// The size is compared first, so a file too short to hold the mark just does not match.
bool starts_with(const ModuleHead& head, size_t at, const char* text) {
  const size_t n = std::strlen(text);
  return head.bytes.size() >= at + n && std::memcmp(head.bytes.data() + at, text, n) == 0;
}

// Other trackers' formats, by the marks their files start with.
std::string other_format(const ModuleHead& head) {
  const struct {
    size_t at;
    const char* mark;
    const char* name;
  } formats[] = {
      {0, "Extended Module:", "an XM module"},
      {0, "IMPM", "an IT module"},
      {44, "SCRM", "an S3M module"},
      {0, "MMD", "a MED module"},
      {0, "MTM", "an MTM module"},
      {0, "OKTASONG", "an Oktalyzer module"},
  };
  for (const auto& f : formats)
    if (starts_with(head, f.at, f.mark)) return f.name;
  return {};
}

// The channels another tracker's tag announces ("6CHN", "16CH", "FLT8", "OCTA", "CD81",
// "TDZ4", "M!K!"), 0 for bytes that are no tag known here.
int channels_of_tag(const std::string& t) {
  const auto digit = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(t[i])); };
  // Must come before the first call of digit, which indexes the tag without a check of its own.
  if (t.size() != 4) return 0;
  if (digit(0) && t.substr(1) == "CHN") return t[0] - '0';
  // "16CH" gives 1 * 10 + 6 = 16.
  if (digit(0) && digit(1) && t.substr(2) == "CH") return (t[0] - '0') * 10 + (t[1] - '0');
  if (t == "FLT8" || t == "OCTA" || t == "OKTA" || t == "CD81") return 8;
  if (t.substr(0, 3) == "TDZ" && digit(3)) return t[3] - '0';
  if (t == "M!K!") return 4;
  return 0;
}

std::string channels_text(int channels) {
  const std::string n = std::to_string(channels);
  // Numbers spoken with a leading vowel take "an": 8, 11, 18 and the eighties.
  const bool vowel = n[0] == '8' || n == "11" || n == "18";
  return std::string(vowel ? "an " : "a ") + n + "-channel module";
}

// Without a tag nothing marks a file as a module; one whose 15 instrument headers and order
// list hold values no tracker writes is something else.
bool plausible_untagged(const ModuleHead& head) {
  // 15 headers end at 20 + 15 * 30 = 470, where the song length stands.
  constexpr size_t song_length_at = 470, order_list_at = 472, order_slots = 128;
  for (size_t i = 0; i < 15; ++i) {
    const size_t h = first_header + i * header_bytes;
    if (head.bytes[h + 24] > 15 || head.bytes[h + 25] > 64) return false;  // finetune, volume
  }
  const uint8_t length = head.bytes[song_length_at];
  if (length == 0 || length > order_slots) return false;
  // All 128 slots are tested, those past the song length too.
  for (size_t p = 0; p < order_slots; ++p)
    if (head.bytes[order_list_at + p] >= 64) return false;  // past the loader's pattern slots
  return true;
}

// Returns an empty string for a playable module. A foreign 4-channel tag such as "M!K!" gets its
// own message, because the channel count alone would not explain the refusal.
std::string unplayable_reason(const ModuleHead& head, const ModuleLayout& layout) {
  if (const std::string other = other_format(head); !other.empty())
    return other + ", not a ProTracker-style one";
  if (layout.tagged) return {};
  const std::string tag = module_tag(head);
  const int channels = channels_of_tag(tag);
  if (channels != 0 && channels != 4)
    return channels_text(channels) + "; this player plays 4-channel modules";
  if (channels == 4)
    return "its tag '" + tag +
           "' is not M.K. or FLT4, so the show's loader would read it as a "
           "15-instrument module";
  if (!plausible_untagged(head)) return "does not look like a module";
  return {};
}

SampleFacts sample_facts(const ModuleHead& head, int number) {
  // Instruments count from 1, so number 1 is the header at 20.
  const size_t h = first_header + size_t(number - 1) * header_bytes;
  const auto word = [&](size_t at) {
    // Words are stored high byte first.
    return uint32_t(head.bytes[h + at] << 8 | head.bytes[h + at + 1]);
  };
  SampleFacts s;
  s.number = number;
  s.name = text_of(head.bytes, h, name_bytes);
  // Lengths count 16-bit words: 0x1000 becomes 8192 bytes. The largest, 65535, gives 131070, which
  // needs more than 16 bits.
  s.length = word(22) * 2;
  s.loop_start = word(26) * 2;
  s.loop_length = word(28) * 2;
  s.volume = head.bytes[h + 25];
  const int finetune = head.bytes[h + 24] & 0x0F;
  // The nibble is a signed 4-bit number: 7 stays 7, 8 becomes -8 and 15 becomes -1.
  s.finetune = finetune > 7 ? finetune - 16 : finetune;
  return s;
}

}  // namespace

ModuleFacts module_facts(const ModuleHead& head) {
  ModuleFacts facts;
  const ModuleLayout layout = module_layout(head);
  facts.tagged_layout = layout.tagged;
  facts.title = text_of(head.bytes, 0, first_header);
  facts.unplayable = unplayable_reason(head, layout);
  if (const auto cut = samples_cut_short(head)) facts.cut_short = *cut;
  facts.type = layout.tagged ? module_tag(head) + ", 31 instruments" : "15 instruments";
  for (int i = 1; i <= layout.instruments; ++i) {
    SampleFacts s = sample_facts(head, i);
    // Skipped slots leave gaps in the list, so use a sample's number, not its index, to identify
    // it.
    if (!s.name.empty() || s.length != 0) facts.samples.push_back(std::move(s));
  }
  return facts;
}

}  // namespace host
