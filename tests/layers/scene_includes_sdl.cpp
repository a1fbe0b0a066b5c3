// A scene that reaches for a host library; the show's include check refuses it.
#include <SDL2/SDL.h>
