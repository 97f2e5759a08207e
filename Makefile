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
# readers and the manuscript importers (DOCX, ODT, EPUB, RTF, Markdown, plain text, Scrivener)
# and the PDF scanners, under libFuzzer with ASan and UBSan, in their own clang tree, for a
# bounded time. Not part of `make test`.
# FUZZ_SECONDS bounds each target's run; FUZZ_JOBS runs workers in parallel; FUZZ_TARGETS picks.
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= 4
FUZZ_TIMEOUT ?= 60
FUZZ_TARGETS ?= json model world map_board file_arguments package docx odt markdown epub rtf scrivener reference_readers pdf_reader pdf_scanners collab_frames reference_model world_markdown world_vault front_matter notion_csv
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DSORVEL_FUZZ=ON -DSORVEL_TESTS=OFF
	set -e; for t in $(FUZZ_TARGETS); do \
	  cmake --build build-fuzz --target $${t}_fuzz -j $(JOBS); \
	  mkdir -p fuzz-out/$$t; \
	done
	set -e; cd fuzz-out; for t in $(FUZZ_TARGETS); do \
	  case $$t in \
	    json) seeds="../fuzz/corpus/json"; dict="-dict=../fuzz/json.dict"; len=65536;; \
	    model) seeds="../tests/fixtures/book ../tests/fixtures/style ../tests/fixtures/world"; dict="-dict=../fuzz/json.dict"; len=131072;; \
	    world) seeds="../tests/fixtures/world ../fuzz/corpus/world"; dict="-dict=../fuzz/world.dict"; len=131072;; \
	    map_board) seeds="../fuzz/corpus/map_board ../tests/fixtures/world"; dict="-dict=../fuzz/world.dict"; len=131072;; \
	    file_arguments) seeds="../fuzz/corpus/file_arguments"; dict="-dict=../fuzz/json.dict"; len=4096;; \
	    package|docx|odt|markdown|epub|rtf|scrivener) seeds="../fuzz/corpus/$$t"; dict=""; len=262144;; \
	    reference_readers) seeds="../fuzz/corpus/references"; dict="-dict=../fuzz/references.dict"; len=65536;; \
	    pdf_reader) seeds="../fuzz/corpus/pdf_reader"; dict="-dict=../fuzz/pdf.dict"; len=65536;; \
	    pdf_scanners) seeds="../fuzz/corpus/pdf_scanners ../fuzz/corpus/pdf_reader"; dict="-dict=../fuzz/pdf.dict"; len=65536;; \
	    collab_frames) seeds="../fuzz/corpus/collab_frames"; dict="-dict=../fuzz/json.dict"; len=65536;; \
	    reference_model) seeds="../fuzz/corpus/reference_model"; dict="-dict=../fuzz/reference_model.dict"; len=131072;; \
	    world_markdown|world_vault) seeds="../fuzz/corpus/$$t"; dict="-dict=../fuzz/notes.dict"; len=65536;; \
	    front_matter|notion_csv) seeds="../fuzz/corpus/$$t"; dict="-dict=../fuzz/notes.dict"; len=16384;; \
	  esac; \
	  ../build-fuzz/fuzz/$${t}_fuzz -fork=$(FUZZ_JOBS) -max_total_time=$(FUZZ_SECONDS) -max_len=$$len -timeout=$(FUZZ_TIMEOUT) -rss_limit_mb=4096 $$dict $$t $$seeds; \
	done

clean:
	rm -rf $(BUILD)
