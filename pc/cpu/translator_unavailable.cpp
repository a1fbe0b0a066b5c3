// The translator where its host code cannot run: every request for it is refused.
#include "pc/cpu/translator.h"

namespace pc {

// Never made here; complete so that the translator's members can be destroyed.
namespace jit {
class CodeMemory {};
struct Thunks {};
}  // namespace jit
struct Translator::Region {};

std::unique_ptr<Translator> Translator::create(Cpu&, std::string& why) {
  why = "translated code needs an x86-64 host";
  return nullptr;
}

Translator::~Translator() = default;
bool Translator::run_region(bool) {
  return false;
}
void Translator::code_written(uint32_t, unsigned) {}
void Translator::page_marked(unsigned) {}
TranslatorStats Translator::stats() const {
  return {};
}

}  // namespace pc
