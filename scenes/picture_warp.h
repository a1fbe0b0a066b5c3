/*
 * Declares the picture warp, one blocking call that plays until its drain or a key ends it.
 */
#pragma once

void picture_warp();
