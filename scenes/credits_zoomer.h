/*
 * Blocks through both credit groups, returning early if a buffer allocation fails.
 */
#pragma once

void credits_zoomer();
