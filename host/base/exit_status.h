#pragma once
// The process exit statuses of every command, in one table: the README and --help list these.
// Statuses the show's own code returns (27 after Esc, 1 when the sound does not start) are the
// same numbers here, so a script sees one meaning per number whichever layer ended the run.
namespace host::exit_status {

inline constexpr int ok = 0;                 // a complete run (or --max-frames, or the user quit)
inline constexpr int sound_not_started = 1;  // the show's music start-up failed (it said why)
inline constexpr int module_refused = 1;     // tumka mod: the loader refused the module
inline constexpr int usage = 2;              // a bad option, or an input that cannot be used
inline constexpr int no_more_keys = 3;       // the show waits for a key that can never come
inline constexpr int frame_signal_lost = 4;  // no frame signal for 5 s of machine time
inline constexpr int song_never_reaches_cue = 5;  // the module never plays a position waited for
inline constexpr int data_file_refused = 6;       // a data file the show's loader refused or lacked
inline constexpr int output_failed = 7;           // an output, standard output too, lost
inline constexpr int no_display = 8;              // no display to open a window on, or it went away
inline constexpr int screenshot_not_reached = 9;  // the run ended before a --screenshot frame
inline constexpr int machine_fault = 10;          // the emulated CPU stopped on a fault
inline constexpr int out_of_memory = 11;          // the program itself ran out of memory
inline constexpr int quit_at_menu = 27;           // Esc at the menu or the question
inline constexpr int interrupted = 130;           // SIGINT (Ctrl-C): 128 + 2
inline constexpr int terminated = 143;            // SIGTERM: 128 + 15

// What --help says of each status.
struct Meaning {
  int status;
  const char* text;
};
inline constexpr Meaning meanings[] = {
    {ok, "a complete run, --max-frames reached, or the window closed"},
    {sound_not_started,
     "the emulated sound card could not be started; tumka mod: the module was refused, or "
     "no sound device"},
    {usage, "a bad option, or an input that cannot be used"},
    {no_more_keys, "the show waits for a key that can never come"},
    {frame_signal_lost, "no frame signal for 5 s of machine time"},
    {song_never_reaches_cue, "the module never plays a position the show waits for"},
    {data_file_refused, "a data file the show's loader refused or lacked while running"},
    {output_failed, "an output file, or standard output, could not be written whole"},
    {no_display, "no display to open a window on"},
    {screenshot_not_reached, "the run ended before a --screenshot frame"},
    {machine_fault, "the emulated CPU stopped on a fault"},
    {out_of_memory, "the program ran out of memory"},
    {quit_at_menu, "Esc at the menu or the question"},
    {interrupted, "stopped by Ctrl-C (SIGINT)"},
    {terminated, "stopped by SIGTERM"},
};

}  // namespace host::exit_status
