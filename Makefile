# Entry points. `make play` and `make test` install what is missing first, then build and run.
JOBS ?= $(shell nproc)
BUILD ?= build
GEN := -G Ninja
CTEST_ARGS ?= --output-on-failure --timeout 300 -j $(JOBS)

.PHONY: deps configure build play test test-asan fuzz bench format clean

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

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GEN) -DCMAKE_BUILD_TYPE=Debug -DDZ_FUZZ=ON -DDZ_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_scene_loader
	scripts/run-fuzz build-fuzz

bench: configure
	@cmake --build $(BUILD) -j $(JOBS)
	scripts/run-benchmarks $(BUILD)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build build-asan build-fuzz
