# Hearth: top-level entry points. `make test` and `make demo` install what they need first:
# the demo only what builds and runs the host, the tests also their frameworks and servers.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
FUZZ_SECONDS ?= 60

.PHONY: all deps deps-test configure build test demo bench fuzz clean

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

# The demo needs the host program alone (`hearth dev` packs in-process).
demo: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target hearth
	bash scripts/run-demo $(BUILD_DIR)

bench: deps-test
	cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DHEARTH_BUILD_TESTS=OFF
	cmake --build $(BUILD_DIR)-bench -j $(JOBS) --target benchmarks
	bash scripts/run-bench $(BUILD_DIR)-bench

# Every libFuzzer target under fuzz/ (clang, ASan + UBSan), each for FUZZ_SECONDS from a scratch
# copy of its seed corpus (findings are written to $(BUILD_DIR)-fuzz/).
FUZZ_SECONDS ?= 60
fuzz: deps-test
	cmake -S . -B $(BUILD_DIR)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DHEARTH_BUILD_FUZZ=ON -DHEARTH_BUILD_TESTS=OFF -DHEARTH_BUILD_BENCH=OFF
	cmake --build $(BUILD_DIR)-fuzz -j $(JOBS) --target fuzz_targets
	bash scripts/run-fuzz $(BUILD_DIR)-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(BUILD_DIR)-fuzz
