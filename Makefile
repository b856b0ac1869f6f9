# make run: set up, build and compose a riff.  make test: set up, build and run every test.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
WERROR ?= OFF
JOBS ?= $(shell nproc)

.PHONY: run test build deps bench format clean

run: build
	./$(BUILD)/cli/riffgen

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD)/bench/bench_generator

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DRIFF_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

deps:
	./scripts/install-deps

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
