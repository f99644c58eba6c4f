# Entry points. `make play` and `make test` install what is missing first, then build and run.
JOBS ?= $(shell nproc)
BUILD ?= build
GEN := -G Ninja
CTEST_ARGS ?= --output-on-failure --timeout 300 -j $(JOBS)
# Compiles go through ccache when it is installed (a fresh build dir then rebuilds from the cache).
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: deps configure build play test test-asan fuzz fuzz-long clang bench format clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the game itself: the tests and benchmarks are built by `make test` and `make bench`.
play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target dropzone
	$(BUILD)/bin/dropzone

test: build
	cd $(BUILD) && ctest $(CTEST_ARGS)

# Address and undefined-behaviour sanitizers over the whole suite, then a short seeded fuzz run
# of the scene loader (libFuzzer needs clang).
test-asan: deps
	@cmake -S . -B build-asan $(GEN) -DCMAKE_BUILD_TYPE=Debug -DDZ_SANITIZE=ON -DDZ_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest $(CTEST_ARGS)
	@$(MAKE) --no-print-directory fuzz

# The tree built with clang as well (warnings are errors there too); built only, unoptimised and
# without debug information, since the suite already runs on the GCC builds.
clang: deps
	@CC=clang CXX=clang++ cmake -S . -B build-clang $(GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-O0 \
		-DCMAKE_CXX_FLAGS_DEBUG=-O0 -DDZ_INTRO_VIDEO=OFF $(LAUNCHER) >/dev/null
	@cmake --build build-clang -j $(JOBS)

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GEN) -DCMAKE_BUILD_TYPE=Debug -DDZ_FUZZ=ON -DDZ_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	scripts/run-fuzz build-fuzz

# Deeper campaigns: every target for FUZZ_SECONDS (default 20 minutes), FUZZ_JOBS at once, at low
# priority (docs/fuzzing.md). Corpora grow in build-fuzz/fuzz-corpus/ from one campaign to the next.
FUZZ_LONG_SECONDS ?= 1200
FUZZ_LONG_JOBS ?= 4
fuzz-long: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GEN) -DCMAKE_BUILD_TYPE=Debug -DDZ_FUZZ=ON -DDZ_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	FUZZ_SECONDS=$(FUZZ_LONG_SECONDS) FUZZ_JOBS=$(FUZZ_LONG_JOBS) nice -n 10 scripts/run-fuzz build-fuzz

bench: configure
	@cmake --build $(BUILD) -j $(JOBS)
	scripts/run-benchmarks $(BUILD)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build build-asan build-fuzz build-clang
