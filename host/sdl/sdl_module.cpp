/*
 * Loads the SDL module on first need and hands its window and sound device to the caller as owned
 * pointers. Both open functions share one lookup, and each turns a failed load into its own
 * exception. The module is never unloaded, because the objects returned run its code, destructors
 * included.
 */
#include "host/sdl/sdl_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "host/base/program_folder.h"
#include "host/run/outcome.h"

namespace host {

namespace {

// The module's entries, loaded at the first call and kept for the rest of the process; null
// with the reason in `why` when it cannot be loaded.
const SdlEntries* sdl_entries(std::string& why) {
  // Static like the result, so a failed load is not tried again and later calls report the same
  // reason.
  static std::string failure;
  static const SdlEntries* const entries = [] {
    const std::filesystem::path module =
        program_folder().value_or(std::filesystem::path(".")) / TUMKA_SDL_MODULE;
    // RTLD_NOW makes an unresolved function fail here, with a reason to report, instead of at its
    // first call.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      failure = std::string("cannot load ") + dlerror();
      return static_cast<const SdlEntries*>(nullptr);
    }
    void* entry = dlsym(handle, sdl_module_entry);
    if (!entry) {
      failure = "cannot load " + module.string() + ": it has no " + sdl_module_entry;
      return static_cast<const SdlEntries*>(nullptr);
    }
    return reinterpret_cast<SdlModuleEntry>(entry)();
  }();
  why = failure;
  return entries;
}

}  // namespace

std::unique_ptr<WindowDevice> open_window(int scale, bool fullscreen, bool verbose,
                                          void (*display_lost)()) {
  std::string why;
  const SdlEntries* sdl = sdl_entries(why);
  if (!sdl) throw NoDisplay("no window to open: " + why);
  return std::unique_ptr<WindowDevice>(sdl->open_window(scale, fullscreen, verbose, display_lost));
}

std::unique_ptr<AudioDevice> open_audio_device(int rate_hz, bool any_rate) {
  std::string why;
  const SdlEntries* sdl = sdl_entries(why);
  if (!sdl) throw std::runtime_error("no sound: " + why);
  return std::unique_ptr<AudioDevice>(sdl->open_audio_device(rate_hz, any_rate));
}

}  // namespace host
