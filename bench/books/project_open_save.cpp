// Opening and saving a large book (a book.json of about 20 MB): in process through the
// dispatcher, as the window calls the commands, and through `sorvel invoke`.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/large_book.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "src/app/dispatcher.hpp"
#include "src/commands/projects/project.hpp"
#include "src/persistence/files/reads/deadline_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/projects/project_store.hpp"

namespace {

namespace fs = std::filesystem;
using namespace sorvel;

// Times opening and saving one large project at three levels: the whole command through the
// in-process dispatcher, the single steps behind it, and a run of the sorvel program. The
// benchmarks share one Fixture, which holds the project folder and the ready-made JSON arguments,
// so preparing these stays out of the timed loops. The saves send the book the fixture was built
// with, so the benchmarks can run in any order or alone. SaveArguments has the two fields of the
// save arguments, for timing their direct read.
struct SaveArguments {
  std::string path;
  model::Book book;
};
SORVEL_JSON_RECORD(SaveArguments);
// These keys must match the ones the fixture writes into save_args, since that is the text read
// into this record.
SORVEL_JSON_RECORD_TABLE(SaveArguments, "SaveArguments", json::RecordOptions{},
                         json::field<&SaveArguments::path>("path"),
                         json::field<&SaveArguments::book>("book"));

struct Fixture {
  Fixture() : app(4, 8) {
    std::string pattern = (fs::temp_directory_path() / "sorvel-bench-XXXXXX").string();
    root = fs::path(::mkdtemp(pattern.data()));
    // Recent projects and settings go to the benchmark's own folder.
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    // Comes after the two variables are set, so a home or configuration folder looked up from here
    // on is the benchmark's.
    commands::register_project_commands(app);

    const model::Book book = bench::large_book();
    auto created = persistence::create_project_folder(root, "Large", book, false);
    folder = created->folder;
    book_bytes = fs::file_size(folder / "book.json");
    // The arguments are put together as text, with only the path needing quotes and escapes: a
    // folder /tmp/a gives {"path":"/tmp/a"}.
    open_args = "{\"path\":" + quoted(folder.string()) + "}";
    save_args = "{\"path\":" + quoted(folder.string()) + ",\"book\":" + json::write_compact(book) + "}";
  }
  ~Fixture() { fs::remove_all(root); }

  static std::string quoted(const std::string& text) {
    std::string out;
    json::append_quoted(out, text);
    return out;
  }

  // Declared first, so it is constructed before the constructor's body changes the environment,
  // and destroyed after the other members.
  app::AppContext app;
  fs::path root, folder;
  std::uintmax_t book_bytes = 0;
  std::string open_args, save_args;
};

// Built by whichever benchmark asks first, before that one's loop starts, so the cost is in
// nobody's time. The folder is removed when the program ends.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_OpenProjectInProcess(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto answer = app::invoke_and_wait(f.app, {"open_project", f.open_args, false, nullptr});
    if (!answer) state.SkipWithError(answer.error().c_str());
    benchmark::DoNotOptimize(answer);
  }
  state.counters["book_MB"] = static_cast<double>(f.book_bytes) / (1024 * 1024);
}
// The caller waits for the answer, and this thread's CPU time would leave the waiting out; hence
// real time.
BENCHMARK(BM_OpenProjectInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveBookInProcess(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto answer = app::invoke_and_wait(f.app, {"save_book", f.save_args, false, nullptr});
    if (!answer) state.SkipWithError(answer.error().c_str());
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_SaveBookInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pieces of a save, to see where its time goes.
// The direct read the command uses.
void BM_SaveStepReadArgument(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    // The record is freed at the end of each turn, inside the measured time, as are the tree and
    // the book in the parse variant.
    auto args = json::read_text<SaveArguments>(f.save_args);
    benchmark::DoNotOptimize(args);
  }
}
BENCHMARK(BM_SaveStepReadArgument)->Unit(benchmark::kMillisecond);

// The ordinary argument path (a value tree first), for comparison.
void BM_SaveStepParseArgument(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto value = json::parse(f.save_args);
    // A second pass over the book: parse has already built a tree of the whole text, and this
    // turns its "book" member into the model.
    auto book = json::read_value<model::Book>((*value)["book"]);
    benchmark::DoNotOptimize(book);
  }
}
BENCHMARK(BM_SaveStepParseArgument)->Unit(benchmark::kMillisecond);

void BM_SaveStepStoredCheck(benchmark::State& state) {
  auto& f = fixture();
  auto book = model::deserialize_book(*persistence::read_stored_text(f.folder / "book.json", false));
  for (auto _ : state) {
    // Works on the fixture's own book.json, with the book just read from it, so the project stays
    // usable for the other benchmarks.
    auto checked = persistence::save_book_file_checked(f.folder / "book.json", *book);
    benchmark::DoNotOptimize(checked);
  }
}
BENCHMARK(BM_SaveStepStoredCheck)->Unit(benchmark::kMillisecond);

void BM_SaveStepWritePretty(benchmark::State& state) {
  auto& f = fixture();
  auto book = model::deserialize_book(*persistence::read_stored_text(f.folder / "book.json", false));
  // Only builds the stored text in memory; no file is touched.
  for (auto _ : state) benchmark::DoNotOptimize(model::write_book(*book));
}
BENCHMARK(BM_SaveStepWritePretty)->Unit(benchmark::kMillisecond);

void BM_SaveStepAtomicWrite(benchmark::State& state) {
  auto& f = fixture();
  const std::string text = *persistence::read_stored_text(f.folder / "book.json", false);
  for (auto _ : state) {
    // The target lies beside the project folder, so book.json is left alone. The first turn
    // creates the file and later ones replace it.
    auto written = persistence::write_file_atomically(f.root / "copy.json", text);
    benchmark::DoNotOptimize(written);
  }
}
BENCHMARK(BM_SaveStepAtomicWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenStepLoad(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(persistence::load_project(f.folder));
}
BENCHMARK(BM_OpenStepLoad)->Unit(benchmark::kMillisecond);

// The whole read behind the command (probes, recoveries, load, recent list), without the answer.
void BM_OpenStepRead(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    persistence::ReadDeadline deadline;
    // Set anew in each turn: a single deadline made before the loop would run out once the turns
    // together took ten seconds.
    deadline.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    benchmark::DoNotOptimize(persistence::open_project_read(f.root / "config", f.folder, deadline));
  }
}
BENCHMARK(BM_OpenStepRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenStepWriteAnswer(benchmark::State& state) {
  auto& f = fixture();
  auto book = model::deserialize_book(*persistence::read_stored_text(f.folder / "book.json", false));
  for (auto _ : state) benchmark::DoNotOptimize(json::write_compact(*book));
}
BENCHMARK(BM_OpenStepWriteAnswer)->Unit(benchmark::kMillisecond);

// The whole program: start, open, print the answer, exit.
void BM_OpenProjectThroughInvoke(benchmark::State& state) {
  auto& f = fixture();
  // Found from the running benchmark's own place in the build tree: /b/bench/x leads up to /b and
  // from there to /b/src/sorvel.
  const fs::path program = fs::canonical("/proc/self/exe").parent_path().parent_path() / "src" / "sorvel";
  // The single quotes keep the shell from taking the JSON's double quotes, so the folder's path
  // must hold no single quote itself.
  const std::string command = program.string() + " invoke open_project '" + f.open_args + "' >/dev/null";
  for (auto _ : state) {
    // The time includes the shell that std::system starts. A nonzero status covers both a shell
    // that could not start the program and a program that failed.
    if (std::system(command.c_str()) != 0) state.SkipWithError("sorvel invoke failed");
  }
}
// The work happens in a child process, which this process's CPU time does not count.
BENCHMARK(BM_OpenProjectThroughInvoke)->Unit(benchmark::kMillisecond)->UseRealTime();

// A save this size cannot be one command-line argument (128 KiB at most on Linux): the
// arguments go on standard input.
void BM_SaveBookThroughInvoke(benchmark::State& state) {
  auto& f = fixture();
  const fs::path program = fs::canonical("/proc/self/exe").parent_path().parent_path() / "src" / "sorvel";
  const fs::path args = f.root / "save-args.json";
  (void)persistence::write_file_atomically(args, f.save_args);
  // The shell opens the file as standard input, and the dash stands where the JSON would be. The
  // file is written once, before the loop, so only reading it is timed.
  const std::string command = program.string() + " invoke save_book - <" + args.string() + " >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sorvel invoke failed");
  }
}
BENCHMARK(BM_SaveBookThroughInvoke)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
