// Importing the notes of an Obsidian vault of 2,000 notes into an empty World as Markdown notes: the review
// (prepare) and the apply, beside Python reading the same notes' front matter with PyYAML and writing them as
// one JSON document, in one run; and each vault replacing the World whole (its own review and import). A
// vault folder holds at most 1,000 entries, so the 2,000 notes are two vaults of 1,000, imported one after
// the other into the same World. Each note has front matter (kind, tags, aliases), three paragraphs and two
// wiki links to other notes of its vault.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "json/text.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/world/markdown/import/markdown_import.hpp"
#include "src/persistence/world/portable_backup/portable_import.hpp"

namespace {

namespace fs = std::filesystem;
namespace p = sorvel::persistence;

constexpr int kVaults = 2;
constexpr int kNotesPerVault = 1'000;

const char kWorld[] =
    R"({"id":"w-bench","name":"Bench","createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z",)"
    R"("entities":[],"relations":[]})";

const fs::path& work_folder() {
  static const fs::path folder = [] {
    const auto path = fs::temp_directory_path() / ("sorvel-bench-vault-" + std::to_string(::getpid()));
    fs::create_directories(path / "home");
    // Snapshots taken before each apply land in this home, never the real one.
    ::setenv("HOME", (path / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (path / "home" / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (path / "home" / "config").c_str(), 1);
    const char* words[] = {"marsh",  "ferry", "lantern", "harbour", "reed", "salt",  "tide", "heron",
                           "willow", "ember", "keeper",  "river",   "oath", "stone", "bell", "tower"};
    const char* kinds[] = {"person", "place", "thing", "faction", "lore"};
    for (int v = 0; v < kVaults; ++v) {
      const fs::path vault = path / ("vault-" + std::to_string(v));
      fs::create_directories(vault);
      for (int n = 0; n < kNotesPerVault; ++n) {
        const std::string name = "Note " + std::to_string(v) + "-" + std::to_string(n);
        std::string text = "---\nkind: " + std::string(kinds[n % 5]) + "\ntags: [" + words[n % 16] + ", " +
                           words[(n / 16) % 16] + "]\naliases: [\"Alias " + std::to_string(v) + "-" +
                           std::to_string(n) + "\"]\n---\n# " + name + "\n\n";
        for (int paragraph = 0; paragraph < 3; ++paragraph) {
          for (int word = 0; word < 60; ++word)
            text += std::string(words[(n * 7 + word * 3 + paragraph) % 16]) + " ";
          text += "\n\n";
        }
        text += "Near [[Note " + std::to_string(v) + "-" + std::to_string((n + 1) % kNotesPerVault) +
                "]] and [[Alias " + std::to_string(v) + "-" + std::to_string((n + 7) % kNotesPerVault) +
                "|the other]].\n";
        std::ofstream(vault / (name + ".md")) << text;
      }
    }
    return path;
  }();
  return folder;
}

fs::path fresh_world() {
  const fs::path folder = work_folder() / "world";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "world.json") << kWorld;
  return folder / "world.json";
}

sorvel::model::World saved_world(const fs::path& world_file) {
  std::ifstream in(world_file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return *sorvel::json::read_record<sorvel::model::World>(text);
}

void ImportVault2000NotesPrepareAndApply(benchmark::State& state) {
  std::size_t entries = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path world_file = fresh_world();
    state.ResumeTiming();
    for (int v = 0; v < kVaults; ++v) {
      p::MarkdownImportRequest request;
      request.world_file = world_file;
      request.expected = saved_world(world_file);
      request.sources = {(work_folder() / ("vault-" + std::to_string(v))).string()};
      auto plan = p::prepare_markdown_import(request);
      if (!plan || !plan->can_import)
        return state.SkipWithError(plan ? "the review refused the vault" : plan.error().c_str());
      auto applied = p::apply_markdown_import(request, plan->revision);
      if (!applied) return state.SkipWithError(applied.error().c_str());
      entries = applied->world.entities.size();
    }
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(ImportVault2000NotesPrepareAndApply)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Each vault replacing the World whole, one after the other: the review and the import.
void ReplaceWorldWithVault2000NotesPrepareAndApply(benchmark::State& state) {
  std::size_t entries = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path world_file = fresh_world();
    state.ResumeTiming();
    for (int v = 0; v < kVaults; ++v) {
      p::WorldImportRequest request;
      request.world_file = world_file;
      request.expected = saved_world(world_file);
      request.source = work_folder() / ("vault-" + std::to_string(v));
      request.format = "obsidian";
      auto review = p::prepare_world_import(request);
      if (!review || !review->can_import)
        return state.SkipWithError(review ? "the review refused the vault" : review.error().c_str());
      auto imported = p::import_world_source(request, review->revision);
      if (!imported) return state.SkipWithError(imported.error().c_str());
      entries = imported->entities.size();
    }
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(ReplaceWorldWithVault2000NotesPrepareAndApply)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The peer: the same notes read, their front matter parsed by PyYAML, one JSON document written.
void PythonYamlReadsTheSameNotes(benchmark::State& state) {
  if (std::system("python3 -c 'import yaml' > /dev/null 2>&1") != 0)
    return state.SkipWithError("python3-yaml is not installed");
  const std::string script =
      "import sys, os, json, yaml\n"
      "out = []\n"
      "for v in sys.argv[1:-1]:\n"
      "  for name in sorted(os.listdir(v)):\n"
      "    text = open(os.path.join(v, name), encoding='utf-8').read()\n"
      "    head, body = text[4:].split('\\n---\\n', 1)\n"
      "    out.append({'name': name[:-3], 'properties': yaml.load(head, Loader=getattr(yaml, 'CSafeLoader', "
      "yaml.SafeLoader)), 'body': body})\n"
      "open(sys.argv[-1], 'w').write(json.dumps({'entities': out}, indent=2))\n";
  const fs::path script_file = work_folder() / "peer.py";
  std::ofstream(script_file) << script;
  std::string command = "python3 '" + script_file.string() + "'";
  for (int v = 0; v < kVaults; ++v)
    command += " '" + (work_folder() / ("vault-" + std::to_string(v))).string() + "'";
  command += " '" + (work_folder() / "peer.json").string() + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("the peer failed");
}
BENCHMARK(PythonYamlReadsTheSameNotes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
