#pragma once
// The Sound Blaster driver: double-buffered single-cycle DMA locked to the vertical retrace.

void sound_start();
void sound_stop();
// Whether sound_start got the interrupt running (it says nothing to its caller otherwise).
bool sound_started();
