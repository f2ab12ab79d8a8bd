# Quick start: `make demo` runs the main job, `make check` runs every test.
# Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
SANITIZE ?= 0
CMAKE_FLAGS ?=

ifeq ($(SANITIZE),1)
BUILD := build-sanitize
CMAKE_FLAGS += -DMAVOTEST_SANITIZE=ON
endif

.PHONY: deps configure build demo check bench clean

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@scripts/demo.sh $(BUILD)

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Benchmarks (never part of `check`): the Google Benchmark binary, then the
# side-by-side timing against GNU as, llvm-mc and stock mlir-opt, which
# rewrites bench/RESULTS.md. Takes a few minutes.
bench: build
	cmake --build $(BUILD) -j $(JOBS) --target mavotest-bench
	$(BUILD)/bin/mavotest-bench --benchmark_out=$(BUILD)/bench-results.json --benchmark_out_format=json
	bench/compare --build $(BUILD) --bench-json $(BUILD)/bench-results.json

clean:
	rm -rf build build-sanitize
