# Hearth: top-level entry points. `make test` and `make demo` install what they need first:
# the demo only what builds and runs the host, the tests also their frameworks and servers.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

# make fuzz: every fuzz/ target FUZZ_SECONDS each, FUZZ_JOBS at once (clang, ASan + UBSan).
# make sanitize: the tests under ASan + UBSan, the kill test, and the tests under TSan.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
SANITIZE_CC ?= $(shell command -v clang >/dev/null 2>&1 && echo clang || echo gcc)
SANITIZE_CXX ?= $(shell command -v clang++ >/dev/null 2>&1 && echo clang++ || echo g++)
# The sanitizer runs preload scripts/keep-loaded.c (every shared library stays mapped: it says
# why) and write each report to a file of BUILD-reports/, so that a report of a child process
# counts too, even where the test does not look at the child's exit status; any file there fails
# the run. verify_asan_link_order=0 lets gcc's shared ASan runtime come after the preload.
# The libraries the host opens on first use (SDL, SDL_mixer, libcurl, FreeType, HarfBuzz,
# FFmpeg), loaded at start in the ASan runs: clang 14's leak checker crashes in its own tracer
# scanning the thread-local storage of libraries opened after start ("Tracer caught signal 11").
LAZY_LIBS := libSDL2-2.0.so.0 libSDL2_mixer-2.0.so.0 libcurl.so.4 libfreetype.so.6 libharfbuzz.so.0 \
	$(shell /sbin/ldconfig -p 2>/dev/null | grep -oE '^\s*lib(avcodec|avformat|avutil|swresample|swscale)\.so\.[0-9]+' | sort -u)
ASAN_ENV = LD_PRELOAD="$(abspath $(BUILD_DIR)-asan/keep-loaded.so) $(strip $(LAZY_LIBS))" \
	ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0:log_path=$(abspath $(BUILD_DIR)-asan-reports)/asan \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$(abspath $(BUILD_DIR)-asan-reports)/ubsan
TSAN_ENV = LD_PRELOAD=$(abspath $(BUILD_DIR)-tsan/keep-loaded.so) \
	TSAN_OPTIONS=halt_on_error=1:suppressions=$(abspath scripts/tsan-suppressions.txt):log_path=$(abspath $(BUILD_DIR)-tsan-reports)/tsan
# $(call sanitized,BUILD,ENV,COMMAND[,retry]): runs COMMAND in BUILD with ENV, then fails on any
# report (scripts/sanitizer-reports). With `retry` (COMMAND is ctest), tests whose only report is a
# crash of the leak checker itself are run once more, and the run fails if they hit it again.
sanitized = rm -rf $(1)-reports && mkdir -p $(1)-reports && \
	{ (cd $(1) && $(2) $(3)); status=$$?; \
	  bash scripts/sanitizer-reports $(1)-reports; reports=$$?; \
	  if [ $$reports -eq 3 ] && [ "$(4)" = retry ]; then \
	    echo "sanitize: the leak checker crashed in its own tracer; the failed tests once more"; \
	    rm -f $(1)-reports/*; (cd $(1) && $(2) ctest --rerun-failed --output-on-failure); status=$$?; \
	    bash scripts/sanitizer-reports $(1)-reports; reports=$$?; fi; \
	  [ $$reports -eq 0 ] || status=1; \
	  [ $$status -eq 0 ] || echo "sanitize: failed in $(1) ($$(ls $(1)-reports | wc -l) report files in $(1)-reports)"; \
	  exit $$status; }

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
	$(call sanitized,$(BUILD_DIR)-asan,$(ASAN_ENV),ctest --output-on-failure -j $(JOBS),retry)
	$(call sanitized,$(BUILD_DIR)-asan,$(ASAN_ENV),bash $(CURDIR)/scripts/kill-test $(abspath $(BUILD_DIR)-asan) 20)
	cmake -S . -B $(BUILD_DIR)-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=$(SANITIZE_CC) \
		-DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) -DHEARTH_SANITIZE=thread -DHEARTH_BUILD_BENCH=OFF
	cmake --build $(BUILD_DIR)-tsan -j $(JOBS)
	$(SANITIZE_CC) -shared -fPIC -o $(BUILD_DIR)-tsan/keep-loaded.so scripts/keep-loaded.c
	$(call sanitized,$(BUILD_DIR)-tsan,$(TSAN_ENV),ctest --output-on-failure -j $(JOBS))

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
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(BUILD_DIR)-fuzz $(BUILD_DIR)-asan $(BUILD_DIR)-tsan \
		$(BUILD_DIR)-asan-reports $(BUILD_DIR)-tsan-reports
