# Quick start: `make` builds, `make demo` runs the main job, `make check`
# runs every test. Each installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
SANITIZE ?= 0
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
FUZZ_BUILD ?= build-fuzz
CLANG_BUILD ?= build-clang
# Only the fuzz build needs clang and its sanitizer and libFuzzer runtimes.
FUZZ_DEPS := clang-22 libclang-rt-22-dev
VALGRIND_DEPS := valgrind
PREFIX ?= /usr/local

ifeq ($(SANITIZE),1)
BUILD := build-sanitize
CMAKE_FLAGS += -DMAVOTEST_SANITIZE=ON
endif

.PHONY: all deps configure build docs install demo check check-clang check-valgrind fuzz bench clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The reference of both dialects, from their ODS records, in $(BUILD)/docs/.
docs: configure
	cmake --build $(BUILD) --target mavotest-docs

# Headers, libraries, tools, plugin, docs and the CMake and pkg-config
# packages into PREFIX.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

demo: build
	@scripts/demo.sh $(BUILD)

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same build and tests with clang-22 in $(CLANG_BUILD), so that our code
# stays free of the warnings of both compilers (MAVOTEST_WERROR).
check-clang:
	@scripts/install-deps.sh $(FUZZ_DEPS)
	cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 $(CMAKE_FLAGS)
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS)

# Every one of the 2^32 machine words through the decoder and back through
# the encoders, with the count that decode (minutes; not part of `check`).
check-exhaustive: build
	cmake --build $(BUILD) -j $(JOBS) --target mavotest-decode-exhaustive
	$(BUILD)/bin/mavotest-decode-exhaustive $(JOBS)

# The malformed-input tests with our tools under valgrind (not in CI: takes
# about two minutes on 6 cores), which sees inside libMLIR.so where the
# sanitizers cannot; fails on any valgrind error.
check-valgrind: build
	@scripts/install-deps.sh $(VALGRIND_DEPS)
	scripts/check-valgrind.py --jobs $(JOBS) $(BUILD)

# Builds the libFuzzer targets (clang-22, ASan, UBSan) and runs each for
# FUZZ_SECONDS seconds; see fuzz/README.md.
fuzz:
	@scripts/install-deps.sh $(FUZZ_DEPS)
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 -DMAVOTEST_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target mavotest-fuzzers
	scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Benchmarks (never part of `check`): the Google Benchmark binary, then the
# side-by-side timing against GNU as, llvm-mc and stock mlir-opt, which
# rewrites bench/RESULTS.md. Takes a few minutes.
bench: build
	cmake --build $(BUILD) -j $(JOBS) --target mavotest-bench mavotest-bench-tools
	$(BUILD)/bin/mavotest-bench --benchmark_out=$(BUILD)/bench-results.json --benchmark_out_format=json
	bench/compare --build $(BUILD) --bench-json $(BUILD)/bench-results.json
	bench/exec-compare --build $(BUILD)

clean:
	rm -rf build build-sanitize $(FUZZ_BUILD) $(CLANG_BUILD)
