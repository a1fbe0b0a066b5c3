/*
 * Declares the particle scene, one blocking call that plays until its fade ends.
 */
#pragma once

void particle_reveal();
