# The two commands of the README. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
export CCACHE_DIR ?= $(HOME)/.ccache

.PHONY: deps configure build test run fuzz bench bench-compare clean

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# A test that leaves a file in the checkout fails the run, naming the file.
test: build
	bash scripts/checkout-state > $(BUILD)/checkout-before.txt
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	bash scripts/checkout-state > $(BUILD)/checkout-after.txt
	@diff $(BUILD)/checkout-before.txt $(BUILD)/checkout-after.txt >/dev/null || { \
	  echo "The tests left these files in the checkout (write under a temporary folder instead):"; \
	  diff $(BUILD)/checkout-before.txt $(BUILD)/checkout-after.txt | sed -n 's/^> //p'; exit 1; }

run: build
	$(BUILD)/src/sorvel

# Benchmarks are built in their own optimised tree and never run by `make test`.
bench: deps
	bash scripts/install-deps scripts/deps/optional/bench.txt
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVEL_TESTS=OFF -DSORVEL_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	for b in build-bench/bench/bench_*; do $$b; done

# This checkout against the commit BASE, side by side in one run, on a real novel (bench/compare-commits).
bench-compare: deps
	@test -n "$(BASE)" || { echo "usage: make bench-compare BASE=<commit> [ROUNDS=7]"; exit 2; }
	bash bench/compare-commits $(BASE) $(or $(ROUNDS),7)

# Fuzzing: the JSON core (on test records), the stored records of the model, every World reader,
# the argument readers of the file commands (NUL bytes, odd paths, hostile entries), the package
# readers and the manuscript importers (DOCX, ODT, EPUB, RTF, Markdown, plain text, Scrivener),
# the PDF reader and scanners, the bibliography and 3-D model readers, the collaboration wire and
# the World's note readers (Markdown notes, Obsidian vaults, front matter, Notion exports), under
# libFuzzer with ASan and UBSan, in their own clang tree that builds the product's libraries with
# the sanitizers, for a bounded time. Not part of `make test`; CI builds the targets without
# running them.
# FUZZ_SECONDS bounds each target's run; FUZZ_JOBS targets run at a time, each held to
# FUZZ_RSS_MB; FUZZ_TARGETS picks. Corpora and logs go to fuzz-out/ (scripts/fuzz-run).
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= 4
FUZZ_TIMEOUT ?= 60
FUZZ_RSS_MB ?= 2048
FUZZ_TARGETS ?= json model world map_board file_arguments package docx odt markdown epub rtf scrivener reference_readers pdf_reader pdf_scanners collab_frames reference_model world_markdown world_vault front_matter notion_csv
fuzz: deps
	bash scripts/install-deps scripts/deps/optional/fuzz.txt
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DSORVEL_FUZZ=ON -DSORVEL_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target $(patsubst %,%_fuzz,$(FUZZ_TARGETS))
	bash scripts/fuzz-run $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_TIMEOUT) $(FUZZ_RSS_MB) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD)
