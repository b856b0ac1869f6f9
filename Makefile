# make run: set up, build, record the sample set and open the app (without a display it
# composes a riff in the terminal instead).
# make test: set up, build and run every test.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
WERROR ?= OFF
JOBS ?= $(shell nproc)

.PHONY: run test build deps bench format clean samples

run: samples
	./$(BUILD)/src/app/riffgen-app

# The sample set the command line and the app play riffs from (quick when it is up to date).
samples: build
	cmake --build $(BUILD) --target sample_set

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: samples
	./$(BUILD)/bench/bench_generator
	./$(BUILD)/bench/bench_output
	./$(BUILD)/bench/bench_app

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DRIFF_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

deps:
	./scripts/install-deps

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
