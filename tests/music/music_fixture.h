#pragma once
// A machine with the program image loaded, a data directory in a temporary folder and the
// console captured: the ground the music and mixer tests stand on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/data_segment.h"
#include "music/loader.h"
#include "music/sequencer.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "sound/mixer.h"
#include "tests/music/mod_builder.h"

namespace musictest {

class ConsoleCapture : public pc::HostSink {
 public:
  void console_write(std::string_view text) override { text_ += text; }
  std::string text_;
};

struct MachineSetup {
  uint16_t heap_paragraphs = 0;  // 0: the whole heap
};

class MusicMachine {
 public:
  explicit MusicMachine(MachineSetup setup = {})
      : dir_(std::filesystem::temp_directory_path() /
             ("tumka_music_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(dir_);
    pc::MachineConfig config;
    config.data_dir = dir_;
    if (setup.heap_paragraphs)
      config.heap_end_seg = uint16_t(config.heap_first_seg + setup.heap_paragraphs);
    machine_ = std::make_unique<pc::Machine>(config);
    binding_ = std::make_unique<pc::MachineBinding>(*machine_);
    machine_->set_host(&console_);
    music_initial_data();
  }
  ~MusicMachine() { std::filesystem::remove_all(dir_); }

  pc::Machine& machine() { return *machine_; }
  const std::string& console() const { return console_.text_; }

  void write(const modfile::Builder& mod, const std::string& name = "test.mod") {
    modfile::write_file(dir_ / name, mod.bytes());
  }
  void write_bytes(const std::vector<uint8_t>& bytes, const std::string& name = "test.mod") {
    modfile::write_file(dir_ / name, bytes);
  }
  // load_module; a process exit comes back as its status.
  bool load(uint16_t rate = 21000, const std::string& name = "test.mod") {
    return load_module(name.c_str(), rate);
  }
  // Loads and readies the song for the mixer with the sequencer's own tick.
  void load_and_prepare(const modfile::Builder& mod, uint16_t rate = 21000) {
    write(mod);
    ASSERT_TRUE(load(rate));
    prepare_playback(sequencer_tick);
  }

 private:
  std::filesystem::path dir_;
  ConsoleCapture console_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<pc::MachineBinding> binding_;
};

// The step currently in voice v's operands in the mixer's code.
inline std::pair<uint16_t, uint16_t> voice_step(int v) {
  return {pc::peekw({step_int_site[v], mixer_code_seg}),
          pc::peekw({step_frac_site[v], mixer_code_seg})};
}
inline std::pair<uint16_t, uint16_t> step_of_period(int p) {
  return {pc::peekw(step_int_table + uint16_t(p * 2)),
          pc::peekw(step_frac_table + uint16_t(p * 2))};
}

}  // namespace musictest
