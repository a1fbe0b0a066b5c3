/*
 * Blocks until a key or the end of its fade, returning early without a picture.
 */
#pragma once

void closing_warp();
