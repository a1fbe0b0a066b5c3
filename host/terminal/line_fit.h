#pragma once
// Live lines that fit the terminal: its width, asked of the terminal standard error goes to and
// asked again after SIGWINCH, and texts shortened to it.
#include <string>
#include <vector>

namespace host {

// The terminal's width in columns; 80 when standard error is no terminal or it does not say.
int terminal_columns();
// True once after each SIGWINCH (the terminal was resized), so a live line is redrawn at once.
bool terminal_resized();

// `text` cut to at most `columns` characters (a UTF-8 sequence counts as one).
std::string cut_to_width(const std::string& text, int columns);
// The pieces joined by two spaces, the last pieces left off while the line is wider than
// `columns`; the first part alone is cut to fit.
std::string fit_parts(const std::vector<std::string>& parts, int columns);
// `text` broken at spaces into lines of at most `columns` characters.
std::vector<std::string> wrap_words(const std::string& text, int columns);

}  // namespace host
