/*
 * Switches to mode 13h itself, returning early if the height field cannot be allocated.
 */
#pragma once

void landscape_snow();
