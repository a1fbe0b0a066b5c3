#pragma once
// The module's instruments, synthesised. Tuned so that note C-2 (played at 8363 Hz) sounds C:
// the pitched waves repeat every 32 samples (64 for the bass, an octave lower). Snare and hats
// are made to be played at C-3.
#include "tools/make_assets/mod_writer.h"

namespace assets {

Sample synth_bass();      // plucked saw, settling into a one-cycle loop
Sample synth_lead();      // pulse wave whose width sweeps through the loop
Sample synth_chord();     // bright square and saw blend for the arpeggio chords
Sample synth_strings();   // three detuned saws, a long seamless loop
Sample synth_bell();      // inharmonic partials dying away, no loop
Sample synth_kick();      // sine falling in pitch
Sample synth_snare();     // tone and noise; its tail, reached by sample offset, is a ghost note
Sample synth_hihat();     // short high noise
Sample synth_open_hat();  // longer high noise

}  // namespace assets
