#pragma once
// When the X display under the window goes away (the server ended, the connection broke), Xlib
// cannot carry on and would end the process itself. Instead the process finishes the files it
// is writing, restores the terminal, says so in one line on standard error and ends with the
// no-display exit status.
namespace host {

// Takes over Xlib's handling of a lost connection; call once SDL's X11 video is up.
// `display_lost` (null for nothing) finishes the outputs and gives the terminal back first.
void end_process_when_x11_display_lost(void (*display_lost)());

}  // namespace host
