# Zolvane - the README's commands. Each does its own set-up on a fresh Debian machine.
JOBS ?= $(shell nproc)
TEST_DIR := build/test
RELEASE_DIR := build/release
BENCH_DIR := build/bench
CMAKE_GEN := -G Ninja

.PHONY: all deps test run bench clean

all: test

deps:
	@tools/install-deps.sh

# Debug build under AddressSanitizer and UndefinedBehaviorSanitizer, then every test.
test: deps
	cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZOL_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# Optimised build, then start the program.
run: deps
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DZOL_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target zolvane
	$(RELEASE_DIR)/app/zolvane

# Optimised build of the benchmarks, then every benchmark.
bench: deps
	cmake -S . -B $(BENCH_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DZOL_TESTS=OFF -DZOL_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf build
