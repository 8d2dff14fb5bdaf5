# Hearth: top-level entry points. `make test` and `make demo` install what they need first:
# the demo only what builds and runs the host, the tests also their frameworks and servers.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

# make fuzz: every fuzz/ target FUZZ_SECONDS each, FUZZ_JOBS at once (clang, ASan + UBSan).
# make sanitize: the tests under ASan + UBSan, the threaded tests under TSan, and the kill test.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
SANITIZE_CC ?= $(shell command -v clang >/dev/null 2>&1 && echo clang || echo gcc)
SANITIZE_CXX ?= $(shell command -v clang++ >/dev/null 2>&1 && echo clang++ || echo g++)
# The tests with threads of their own: the worker thread, the HTTP client's server threads, the
# content server, the update flow.
TSAN_TESTS ?= test_net test_http test_dev test_update
# The ASan + UBSan runs keep every shared library mapped (scripts/keep-loaded.c says why);
# verify_asan_link_order=0 lets gcc's shared ASan runtime come after the preloaded library.
SANITIZE_ENV = LD_PRELOAD=$(abspath $(BUILD_DIR)-asan/keep-loaded.so) \
	ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps deps-test configure build test demo goldens bench clean fuzz sanitize

all: build

deps:
	bash scripts/install-deps

deps-test:
	bash scripts/install-deps --test

configure:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	@ln -sfn $(BUILD_DIR)/compile_commands.json compile_commands.json

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: deps-test build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	bash scripts/ci-extra $(BUILD_DIR)

fuzz: deps-test
	cmake -S . -B $(BUILD_DIR)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DHEARTH_FUZZ=ON -DHEARTH_BUILD_TESTS=OFF -DHEARTH_BUILD_BENCH=OFF
	cmake --build $(BUILD_DIR)-fuzz -j $(JOBS) --target fuzzers
	bash scripts/run-fuzz $(BUILD_DIR)-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

sanitize: deps-test
	cmake -S . -B $(BUILD_DIR)-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=$(SANITIZE_CC) \
		-DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) -DHEARTH_SANITIZE=address -DHEARTH_BUILD_BENCH=OFF
	cmake --build $(BUILD_DIR)-asan -j $(JOBS)
	$(SANITIZE_CC) -shared -fPIC -o $(BUILD_DIR)-asan/keep-loaded.so scripts/keep-loaded.c
	cd $(BUILD_DIR)-asan && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)
	$(SANITIZE_ENV) bash scripts/kill-test $(BUILD_DIR)-asan 20
	cmake -S . -B $(BUILD_DIR)-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=$(SANITIZE_CC) \
		-DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) -DHEARTH_SANITIZE=thread -DHEARTH_BUILD_BENCH=OFF
	cmake --build $(BUILD_DIR)-tsan -j $(JOBS) --target $(TSAN_TESTS)
	cd $(BUILD_DIR)-tsan && for t in $(TSAN_TESTS); do TSAN_OPTIONS=halt_on_error=1 tests/$$t || exit 1; done

# The demo needs the host program alone (`hearth dev` packs in-process).
demo: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target hearth
	bash scripts/run-demo $(BUILD_DIR)

# Rewrites the demo tour's golden screenshots (tests/demo/goldens/) from a run of the tour, and
# the tutorial's pictures (docs/images/tutorial-*.png) from a run of its steps, on purpose: after
# a change to the look. Review them (git diff) before committing.
goldens: deps-test configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target hearth test_demo
	HEARTH_UPDATE_GOLDENS=1 $(BUILD_DIR)/tests/test_demo --gtest_filter='DemoTour.*'
	DOCS_UPDATE_IMAGES=1 python3 tests/docs/check-docs . $(BUILD_DIR) docs/tutorial.md

bench: deps-test
	cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DHEARTH_BUILD_TESTS=OFF
	cmake --build $(BUILD_DIR)-bench -j $(JOBS) --target benchmarks
	bash scripts/run-bench $(BUILD_DIR)-bench

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(BUILD_DIR)-fuzz $(BUILD_DIR)-asan $(BUILD_DIR)-tsan
