# make run: set up, build, record the sample set and open the app (without a display it
# composes a riff in the terminal instead).
# make test: set up, build and run every test.
# make test-sanitize: every test again, in a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer (in ASAN_BUILD); any finding fails it.
# make test-tsan: the tests of the code that runs threads (labelled "threads": the background
# worker, uploads, the instrument, the practice sounds and the recording of a sample set in
# parallel) again with ThreadSanitizer (in TSAN_BUILD); any report fails it.
# make fuzz: the fuzz programs of tests/fuzz built with clang (in FUZZ_BUILD) and run for
# FUZZ_SECONDS each, at the same time; a crash fails it.
# make install: build, record the sample set and install the programs, their images and the
# set into PREFIX (bin/, share/riffgen/, share/doc/riffgen/), staged under DESTDIR when given.
# make deb: the same as a Debian package, in BUILD.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
WERROR ?= OFF
JOBS ?= $(shell nproc)
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_CXX ?= clang++-16
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

# Leaks in outside libraries are suppressed by their entry points (tests/sanitizer/lsan.supp),
# which needs whole allocation stacks: fast_unwind_on_malloc=0. The list of suppressions used
# is not printed: tests that read what a program writes to stderr would see it.
SANITIZER_ENV = ASAN_OPTIONS=fast_unwind_on_malloc=0:check_initialization_order=1:strict_init_order=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Outside libraries built without ThreadSanitizer (FluidSynth, the plugins, libcurl) are not
# watched; a report in our code stops the test with a failure. FluidSynth's OpenMP runtime is
# kept to one thread: its own pool, uninstrumented, would be reported as racing with itself.
TSAN_ENV = TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 OMP_NUM_THREADS=1
TSAN_TARGETS = engine_tests share_tests instrument_tests practice_sounds_tests build_sample_set sample_set_builder_tests

.PHONY: run test build deps bench format clean samples test-sanitize test-tsan fuzz install deb

run: samples
	./$(BUILD)/src/app/riffgen-app

# The sample set the command line and the app play riffs from (quick when it is up to date).
samples: build
	cmake --build $(BUILD) --target sample_set

install: samples
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# make deb: the Debian package of the same files under /usr, in $(BUILD) (riffgen_VERSION_ARCH.deb).
deb: samples
	cd $(BUILD) && cpack -G DEB

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: samples
	./$(BUILD)/bench/bench_generator
	./$(BUILD)/bench/bench_render
	./$(BUILD)/bench/bench_sample_set
	./$(BUILD)/bench/bench_export
	./$(BUILD)/bench/bench_cli
	./$(BUILD)/bench/bench_app

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DRIFF_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DRIFF_SANITIZE=ON -DRIFF_WERROR=$(WERROR) -DRIFF_BUILD_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIFF_TSAN=ON -DRIFF_WERROR=$(WERROR) -DRIFF_BUILD_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TARGETS)
	$(TSAN_ENV) ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -L threads

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIFF_FUZZ=ON \
	  -DRIFF_WERROR=$(WERROR) -DRIFF_BUILD_TESTS=OFF -DRIFF_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target riff_reader_fuzz saved_state_fuzz riff_code_fuzz
	./tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

deps:
	./scripts/install-deps

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
