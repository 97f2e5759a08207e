# The two commands of the README. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
export CCACHE_DIR ?= $(HOME)/.ccache

.PHONY: deps configure build test run fuzz bench clean

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: build
	$(BUILD)/src/sorvel

# Benchmarks are built in their own optimised tree and never run by `make test`.
bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVEL_TESTS=OFF -DSORVEL_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	for b in build-bench/bench/bench_*; do $$b; done

# Fuzzing: the JSON core under libFuzzer with ASan and UBSan, in its own clang tree, for a bounded
# time. Not part of `make test`. FUZZ_SECONDS bounds the run; FUZZ_JOBS runs workers in parallel.
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= 4
FUZZ_TIMEOUT ?= 60
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DSORVEL_FUZZ=ON -DSORVEL_TESTS=OFF
	cmake --build build-fuzz --target json_fuzz -j $(JOBS)
	mkdir -p fuzz-out/json
	cd fuzz-out && ../build-fuzz/fuzz/json_fuzz -fork=$(FUZZ_JOBS) -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -timeout=$(FUZZ_TIMEOUT) -rss_limit_mb=4096 -dict=../fuzz/json.dict json ../fuzz/corpus/json

clean:
	rm -rf $(BUILD)
