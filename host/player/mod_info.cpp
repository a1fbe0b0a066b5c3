#include "host/player/mod_info.h"

#include <cctype>
#include <cstdio>

#include "host/base/cp437.h"
#include "host/base/options.h"
#include "pc/host_file.h"

namespace host {

namespace {

constexpr size_t tag_at = 1080, long_headers = 1084, short_headers = 600;
constexpr size_t name_bytes = 22, header_bytes = 30, first_header = 20;

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Bytes as text: code page 437, control bytes as blanks, trailing blanks and zeros dropped.
std::string text_of(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
  std::string raw;
  for (size_t i = at; i < at + count && i < bytes.size(); ++i) {
    if (bytes[i] == 0) break;
    raw += bytes[i] < 0x20 || bytes[i] == 0x7F ? ' ' : char(bytes[i]);
  }
  while (!raw.empty() && raw.back() == ' ') raw.pop_back();
  return cp437_to_utf8(raw);
}

std::string tag_of(const ModuleHead& head) {
  return head.bytes.size() >= long_headers
             ? std::string(head.bytes.begin() + tag_at, head.bytes.begin() + long_headers)
             : std::string();
}

bool is_tagged_layout(const std::string& tag) {
  return lower(tag) == "m.k." || lower(tag) == "flt4";
}

// The channels another tracker's tag announces ("6CHN", "16CH", "FLT8", "OCTA", "CD81",
// "TDZ4"), 0 for bytes that are no tag known here.
int channels_of_tag(const std::string& t) {
  const auto digit = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(t[i])); };
  if (t.size() != 4) return 0;
  if (digit(0) && t.substr(1) == "CHN") return t[0] - '0';
  if (digit(0) && digit(1) && t.substr(2) == "CH") return (t[0] - '0') * 10 + (t[1] - '0');
  if (t == "FLT8" || t == "OCTA" || t == "OKTA" || t == "CD81") return 8;
  if (t.substr(0, 3) == "TDZ" && digit(3)) return t[3] - '0';
  if (t == "M!K!") return 4;
  return 0;
}

std::string hint_for_tag(const std::string& tag) {
  const int channels = channels_of_tag(tag);
  if (channels == 0) return {};
  if (channels != 4)
    return "its tag '" + tag + "' marks a module of " + std::to_string(channels) +
           " channels; the show plays four";
  return "its tag '" + tag + "' is not M.K. or FLT4, so it was read as a 15-instrument module";
}

// Without a tag nothing marks a file as a module; one whose 15 instrument headers and order
// list hold values no tracker writes is more likely something else.
bool plausible_untagged(const ModuleHead& head) {
  constexpr size_t song_length_at = 470, order_list_at = 472, order_slots = 128;
  for (size_t i = 0; i < 15; ++i) {
    const size_t h = first_header + i * header_bytes;
    if (head.bytes[h + 24] > 15 || head.bytes[h + 25] > 64) return false;  // finetune, volume
  }
  const uint8_t length = head.bytes[song_length_at];
  if (length == 0 || length > order_slots) return false;
  for (size_t p = 0; p < order_slots; ++p)
    if (head.bytes[order_list_at + p] >= 64) return false;  // past the loader's pattern slots
  return true;
}

}  // namespace

ModuleHead read_module_head(const std::string& file) {
  const pc::HostFile opened = pc::open_regular_file(file);
  if (!opened.file) throw UsageError(file + ": " + opened.error);
  ModuleHead head;
  head.bytes.resize(long_headers);
  head.bytes.resize(std::fread(head.bytes.data(), 1, long_headers, opened.file));
  std::fseek(opened.file, 0, SEEK_END);
  head.size = uintmax_t(std::ftell(opened.file));
  std::fclose(opened.file);
  const size_t headers = is_tagged_layout(tag_of(head)) ? long_headers : short_headers;
  if (head.size < headers)
    throw UsageError(file + ": not a module: " + std::to_string(head.size) +
                     " bytes, shorter than the " + std::to_string(headers) +
                     " bytes of its headers");
  return head;
}

ModuleFacts module_facts(const ModuleHead& head) {
  ModuleFacts facts;
  const std::string tag = tag_of(head);
  facts.tagged_layout = is_tagged_layout(tag);
  facts.title = text_of(head.bytes, 0, first_header);
  facts.format_hint = facts.tagged_layout ? std::string() : hint_for_tag(tag);
  if (!facts.tagged_layout && facts.format_hint.empty() && !plausible_untagged(head))
    facts.format_hint = "no M.K. or FLT4 tag, and its headers do not look like a module's";
  facts.type = facts.tagged_layout ? tag + ", 31 instruments" : "15 instruments";
  const int instruments = facts.tagged_layout ? 31 : 15;
  for (int i = 0; i < instruments; ++i) {
    std::string name = text_of(head.bytes, first_header + size_t(i) * header_bytes, name_bytes);
    if (!name.empty()) facts.samples.push_back({i + 1, name});
  }
  return facts;
}

}  // namespace host
