# Thin wrapper over CMake. Every target installs what the build needs first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WEB        ?= build-web
FUZZ_SECONDS ?= 120
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all bootstrap configure build run start test test-release test-asan web test-web fuzz \
        bench bench-web assets contact-sheet clean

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
# failure, so make has nothing to say about them. Without a display (8) it says what to do
# instead, in one line, rather than fail with a make error.
start:
	@$(BUILD)/tumka --data assets $(ARGS); status=$$?; \
	  if [ $$status -eq 8 ]; then \
	    echo "make run: no display here: use make run ARGS='--headless --keys 5Y', or run it on a display" >&2; \
	    exit 0; \
	  fi; \
	  [ $$status -eq 0 ] || [ $$status -eq 27 ] || exit $$status

# The tests run twice, in the optimised build and in the ASan/UBSan build, both halves at once:
# the sanitizer half, the longer, has the processors first, and the optimised build takes what
# it leaves (nice); its tests run at the usual priority. Each half's output comes whole when it
# ends (make -O). Then the page's, which builds on the optimised build.
test:
	@$(MAKE) --no-print-directory -j2 -O test-release test-asan
	@$(MAKE) --no-print-directory test-web

test-release: configure
	@nice -n 10 cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The sanitizer build has only what its tests run: no benchmarks.
test-asan: bootstrap
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTUMKA_SANITIZE=ON \
	  -DTUMKA_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The page: a static site in $(WEB) (index.html, tumka.js, assets/), built with Debian's
# Emscripten from the same sources; it takes the character sets and the mixer's machine code
# from the native build. Its CMake build lives in $(WEB)/.build. emcc finds its parser (acorn)
# through NODE_PATH.
EMENV := NODE_PATH=/usr/share/nodejs
web: build
	@mkdir -p $(WEB)/.build
	@$(EMENV) emcmake cmake -S . -B $(WEB)/.build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DTUMKA_NATIVE_BUILD=$(abspath $(BUILD)) -DTUMKA_SITE_DIR=$(abspath $(WEB)) \
	  >$(WEB)/.build/configure.log 2>&1 || { cat $(WEB)/.build/configure.log; exit 1; }
	@$(EMENV) cmake --build $(WEB)/.build -j $(JOBS)

# The page's tests: its program under node, the page in headless Chromium. The page's sound
# test keeps to itself, so that nothing else competes for the processors while it listens.
test-web: web
	@cd $(WEB)/.build && ctest --output-on-failure -j $(JOBS)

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

bench-web: web
	@bench/web.sh $(WEB)

assets: build
	@$(BUILD)/tools/make_assets assets

# The whole show at a glance: frames at even steps from start to end in one PNG.
contact-sheet: build
	@scripts/contact_sheet $(BUILD) $(BUILD)/contact-sheet.png assets

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB)
