// The terminal's key decoder on any bytes at any times: each input byte pair is a byte and the
// milliseconds since the one before, the host taking the keys decoded so far after every byte
// whose gap has its top bit set, and once more when the terminal has been quiet long enough
// after the last. That last take must leave nothing half decoded, and no byte may give more
// than one key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/byte_reader.h"
#include "host/terminal/terminal_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ByteReader in{data, size};
  host::TerminalKeyDecoder decoder;
  int64_t ms = 0;
  size_t bytes = 0, keys = 0;
  while (in.more()) {
    const uint8_t byte = in.byte(), gap = in.byte();
    ms += gap & 0x7F;
    decoder.feed(byte, ms);
    ++bytes;
    if (gap & 0x80) keys += decoder.take(ms).size();
  }
  ms += host::TerminalKeyDecoder::lone_esc_quiet_ms;
  keys += decoder.take(ms).size();
  if (keys > bytes || !decoder.take(ms + host::TerminalKeyDecoder::lone_esc_quiet_ms).empty())
    std::abort();
  return 0;
}
