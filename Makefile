# Zolvane - the README's commands. Each does its own set-up on a fresh Debian machine.
JOBS ?= $(shell nproc)
TEST_DIR := build/test
RELEASE_DIR := build/release
TSAN_DIR := build/tsan
BENCH_DIR := build/bench
FUZZ_DIR := build/fuzz
# Seconds each fuzz target runs for, FUZZ_LARGE_SECONDS of them with inputs of up to FUZZ_LARGE_LEN bytes.
FUZZ_SECONDS ?= 60
FUZZ_LARGE_SECONDS ?= $(shell echo $$(( $(FUZZ_SECONDS) / 3 )))
FUZZ_SMALL_SECONDS = $(shell echo $$(( $(FUZZ_SECONDS) - $(FUZZ_LARGE_SECONDS) )))
FUZZ_LARGE_LEN ?= 1048576
CMAKE_GEN := -G Ninja
# Seconds a CTest entry without a time limit of its own may run (each folder sets its entries' limits; this is
# for one that a folder left out), so that a hang fails with its name instead of holding the run.
TEST_TIMEOUT ?= 300
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1

# CI=true (.ci/run sets it) turns compiler warnings into errors and runs each test executable as one test.
ifeq ($(CI),true)
CI_OPTIONS := -DZOL_WERROR=ON -DZOL_CI_TESTS=ON
else
CI_OPTIONS := -DZOL_WERROR=OFF -DZOL_CI_TESTS=OFF
endif

.PHONY: all deps test release run tsan bench fuzz clean

all: test

deps:
	@tools/install-deps.sh

# Debug build under AddressSanitizer and UndefinedBehaviorSanitizer, then every test.
test: deps
	cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZOL_SANITIZE=ON $(CI_OPTIONS)
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && $(SANITIZER_ENV) ctest --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)

# Optimised build of the program and of everything `cmake --install` puts beside it (the engine, its windows, the
# sound player).
release: deps
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DZOL_TESTS=OFF $(CI_OPTIONS)
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# Optimised build, then start the program. When the program already runs, the new process hands its command
# line to the running one and ends with 7 (kExitHandedOver in app/startupchecks.h): that is a success too.
run: release
	@$(RELEASE_DIR)/app/zolvane $(ARGS); code=$$?; \
	if [ $$code -eq 7 ]; then echo "Handed over to the running Zolvane."; code=0; fi; exit $$code

# Every test process runs a watchdog thread, so a test that forks a child which starts threads of its own is a
# fork of a threaded process: ThreadSanitizer allows it with die_after_fork=0 (the child has only the forking thread).
# ThreadSanitizer over the foundation, the engine (no Qt), the batch job's threads (its runs, following links,
# HTTP downloads, link checks and the window's runs), a check's worker and the installer hash thread: builds those
# tests and runs them.
tsan: deps
	cmake -S . -B $(TSAN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZOL_TSAN=ON $(CI_OPTIONS)
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && TSAN_OPTIONS="second_deadlock_stack=1 die_after_fork=0 suppressions=$(CURDIR)/tests/testsupport/tsan.supp" ctest --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)

# Optimised build of the benchmarks, then every benchmark.
bench: deps
	@tools/install-deps.sh tools/debian-packages-bench.txt
	cmake -S . -B $(BENCH_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DZOL_TESTS=OFF -DZOL_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@bench/htmlcorpus.sh $(BENCH_DIR)/htmlcorpus.txt
	@for b in $(BENCH_DIR)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

# libFuzzer targets built with clang, each run for FUZZ_SECONDS from its seed corpus in fuzz/corpus/<name>: the
# first part with libFuzzer's default input sizes (up to 4 KB), the last FUZZ_LARGE_SECONDS with inputs of up to
# FUZZ_LARGE_LEN bytes, offered at once (-len_control=0) so the parsers see big texts too. New inputs go to
# build/fuzz/corpus/<name>; a crash leaves its input in build/fuzz/. Every target runs even when one fails; the
# run then names all that failed and fails.
fuzz: deps
	@tools/install-deps.sh tools/debian-packages-fuzz.txt
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DZOL_TESTS=OFF -DZOL_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@failed=""; \
	for f in $(FUZZ_DIR)/fuzz/*_fuzz; do \
		[ -x "$$f" ] || continue; \
		name=$$(basename $$f); mkdir -p $(FUZZ_DIR)/corpus/$$name; \
		echo "== $$name ($(FUZZ_SMALL_SECONDS) s, default input sizes)"; \
		$$f -max_total_time=$(FUZZ_SMALL_SECONDS) -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/$$name- \
			$(FUZZ_DIR)/corpus/$$name fuzz/corpus/$$name || { failed="$$failed $$name"; continue; }; \
		echo "== $$name ($(FUZZ_LARGE_SECONDS) s, inputs up to $(FUZZ_LARGE_LEN) bytes)"; \
		$$f -max_total_time=$(FUZZ_LARGE_SECONDS) -max_len=$(FUZZ_LARGE_LEN) -len_control=0 -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_DIR)/$$name-large- $(FUZZ_DIR)/corpus/$$name fuzz/corpus/$$name \
			|| failed="$$failed $$name(large inputs)"; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz: failed:$$failed"; exit 1; fi; \
	echo "fuzz: every target passed"

clean:
	rm -rf build
