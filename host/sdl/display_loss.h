#pragma once
// When the X display under the window goes away (the server ended, the connection broke), Xlib
// cannot carry on and would end the process itself. Instead the process finishes the files it
// is writing, restores the terminal, says so in one line on standard error and ends with the
// no-display exit status.
namespace host {

// What to finish before the process ends that way (the trace, the WAV file); null for nothing.
void set_display_loss_cleanup(void (*finish_outputs)());
// Takes over Xlib's handling of a lost connection; call once SDL's X11 video is up.
void end_process_when_x11_display_lost();

}  // namespace host
