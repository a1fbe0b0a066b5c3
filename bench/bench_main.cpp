// Benchmarks of the machine; each family adds its own file to this executable.
#include <benchmark/benchmark.h>

#include "pc/far_heap.h"

static void BM_far_heap_allocate_release(benchmark::State& state) {
  pc::FarHeap heap(0x1100, 0xA000);
  for (auto _ : state) {
    const pc::FarPtr p = heap.allocate(64001);
    benchmark::DoNotOptimize(p);
    heap.release(p);
  }
}
BENCHMARK(BM_far_heap_allocate_release);
