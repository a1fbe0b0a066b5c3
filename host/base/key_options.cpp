// Keys given on the command line: --keys TEXT and --key-at FRAME:KEY.
#include "host/base/keys.h"
#include "host/base/options.h"

namespace host {

// Gives one key per character or escape, so the three characters a\r become two keys, A and Enter.
// An empty text gives no keys.
std::vector<Key> parse_key_script(const std::string& text) {
  std::vector<Key> keys;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      // Checked before the index moves on, so the escape letter read next exists.
      if (i + 1 == text.size())
        throw UsageError("--keys: a lone backslash at the end (\\\\ is a backslash)");
      const char next = text[++i];
      if (next == 'e')
        c = esc;
      else if (next == 'r')
        c = '\r';
      else if (next == '\\')
        c = '\\';
      else
        throw UsageError(std::string("--keys: unknown escape \\") + next +
                         " (\\e is Esc, \\r Enter, \\\\ a backslash)");
    }
    keys.push_back(key_for_char(c));
  }
  return keys;
}

// An empty name, or a longer one that is not listed, gives no key.
std::optional<Key> parse_key_name(const std::string& name) {
  if (name == "esc") return key_for_char(esc);
  if (name == "space") return key_for_char(' ');
  if (name == "enter") return key_for_char('\r');
  if (name.size() == 1) return key_for_char(name[0]);
  return std::nullopt;
}

// The frame and the key come from one argument: 120:esc is Esc at frame 120. The message quotes
// the whole argument, so the user can find it among several.
ScheduledKey parse_key_at(const std::string& arg) {
  const FramePair pair = parse_frame_pair(arg, "--key-at", "FRAME:KEY");
  const auto key = parse_key_name(pair.value);
  if (!key) throw UsageError("--key-at: '" + arg + "': KEY is one character, esc, space or enter");
  return ScheduledKey{pair.frame, *key};
}

}  // namespace host
