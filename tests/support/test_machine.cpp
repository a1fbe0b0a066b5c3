/*
 * Builds a machine over either a given data folder or a scratch one it owns, with both public
 * constructors passing through the private one.
 */
#include "tests/support/test_machine.h"

#include <stdexcept>

namespace test_support {

namespace {

pc::MachineConfig reading_from(const std::filesystem::path& data_dir, pc::MachineConfig config) {
  config.data_dir = data_dir;
  return config;
}

}  // namespace

pc::MachineConfig with_heap(uint16_t paragraphs, pc::MachineConfig config) {
  // The sum is cut to 16 bits, so it must stay below 0x10000: a first segment of 0x2000 and 0x1000
  // paragraphs end at 0x3000.
  config.heap_end_seg = uint16_t(config.heap_first_seg + paragraphs);
  return config;
}

TestMachine::TestMachine(const pc::MachineConfig& config) : TestMachine(std::nullopt, config) {}

TestMachine::TestMachine(const std::filesystem::path& data_dir, const pc::MachineConfig& config)
    : TestMachine(std::optional(data_dir), config) {}

TestMachine::TestMachine(std::optional<std::filesystem::path> data_dir,
                         const pc::MachineConfig& config)
    : scratch_(data_dir ? std::nullopt : std::optional<ScratchFolder>(std::in_place, "machine")),
      data_dir_(data_dir ? *data_dir : scratch_->path()),
      machine_(reading_from(data_dir_, config)),
      binding_(machine_) {
  machine_.set_host(&capture_);
}

void TestMachine::write_file(const std::string& name, const std::vector<uint8_t>& bytes) const {
  if (!scratch_) throw std::logic_error("a test machine writes only into its own data folder");
  scratch_->write(name, bytes);
}

}  // namespace test_support
