/*
 * Maps a file name's extension to a container, and opens a video encoder whose implementation sits
 * in a shared module loaded at the first request. The module hands back a raw pointer from its
 * entry function, and the caller owns the result through a unique_ptr.
 */
#include "host/record/video_encoder.h"

#include <dlfcn.h>

#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "host/base/program_folder.h"

namespace host {

namespace {

// The module beside the program, loaded once and kept for the rest of the process.
OpenVideoEncoder load_video_module() {
  const std::filesystem::path module =
      program_folder().value_or(std::filesystem::path(".")) / TUMKA_VIDEO_MODULE;
  // RTLD_NOW resolves the module's function symbols here, so an absent one fails the load with a
  // message instead of ending the process in mid-recording.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw std::runtime_error(std::string("cannot load the video encoder: ") + dlerror());
  void* entry = dlsym(handle, video_module_entry);
  if (!entry)
    throw std::runtime_error("cannot load the video encoder: " + module.string() + " has no " +
                             video_module_entry);
  return reinterpret_cast<OpenVideoEncoder>(entry);
}

}  // namespace

std::optional<Container> container_for(const std::string& path) {
  const size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a folder: "takes.mp4/show" has no
  // extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "mp4") return Container::mp4;
  if (ext == "mkv") return Container::mkv;
  if (ext == "webm") return Container::webm;
  return std::nullopt;
}

std::unique_ptr<VideoEncoder> open_video_encoder(const OutputFile& file,
                                                 const VideoSettings& settings) {
  // The static is set by the first call that succeeds; if loading throws, the next call tries
  // again.
  static const OpenVideoEncoder open = load_video_module();
  return std::unique_ptr<VideoEncoder>(open(file.write_path(), file.path(), settings));
}

}  // namespace host
