# Thin wrapper over CMake. Every target installs what the build needs first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 120
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all bootstrap configure build run start test test-release test-asan fuzz bench assets clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(MAKE) --no-print-directory start

# Starts the built show. Its own exit status comes through; 0 and 27 (Esc at the menu) are no
# failure, so make has nothing to say about them.
start:
	@$(BUILD)/tumka --data assets $(ARGS); status=$$?; \
	  [ $$status -eq 0 ] || [ $$status -eq 27 ] || exit $$status

# The tests run twice, in the optimised build and in the ASan/UBSan build, both halves at once:
# the sanitizer half, the longer, has the processors first, and the optimised build takes what
# it leaves (nice); its tests run at the usual priority. Each half's output comes whole when it
# ends (make -O).
test:
	@$(MAKE) --no-print-directory -j2 -O test-release test-asan

test-release: configure
	@nice -n 10 cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The sanitizer build has only what its tests run: no benchmarks.
test-asan: bootstrap
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTUMKA_SANITIZE=ON \
	  -DTUMKA_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The libFuzzer harnesses of fuzz/, built with clang, each run for FUZZ_SECONDS seconds
# (make fuzz FUZZ_SECONDS=600). Findings land in $(FUZZ_BUILD)/fuzz-findings/.
fuzz: bootstrap
	@cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DTUMKA_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	@$(BUILD)/bench/tumka_bench
	@bench/whole_show.sh $(BUILD)
	@bench/window_cpu.sh $(BUILD)

assets: build
	@$(BUILD)/tools/make_assets assets

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
