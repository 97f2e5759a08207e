// Opening and saving a World through the commands beside RapidJSON reading and writing the same
// file: the generated World of 10,000 entries (about 30 MB) is the `world.json` of a book.
//
// Opening: `world_for_book` as the front end calls it (gates, the World read and checked, the
// write gate, the answer written) beside RapidJSON reading the file into its DOM and writing the
// compact answer; the store's lookup alone beside RapidJSON reading the file into its DOM.
// Saving: `world_save` as called (the argument read, the checks of the stored file, the atomic
// write, the index refresh) beside RapidJSON parsing the same argument text and writing the file
// the same safe way (a temporary, flushed to disk, renamed over the file); the store's save of a
// World in memory beside RapidJSON writing its DOM that way.
//
//   bench_world_store [ROUNDS]   (7 rounds by default)
#include <fcntl.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/generated_world.hpp"
#include "bench/side_by_side.hpp"
#include "json/text.hpp"
#include "src/app/dispatcher.hpp"
#include "src/app/lifecycle/allocator_tuning.hpp"
#include "src/app/lifecycle/startup.hpp"
#include "src/commands/all_commands.hpp"
#include "src/commands/world/world_lookup.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace {

using namespace sorvel;
namespace fs = std::filesystem;
using bench::Contender;

// The same safe replace RapidJSON's side gets: a temporary beside the file, flushed, renamed.
void write_safely(const fs::path& path, const char* bytes, std::size_t size) {
  const fs::path temporary = path.parent_path() / ".bench-write.tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) std::abort();
  if (std::rename(temporary.c_str(), path.c_str()) != 0) std::abort();
  int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

std::string rapid_pretty(const rapidjson::Document& doc) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  writer.SetIndent(' ', 2);
  doc.Accept(writer);
  return {buffer.GetString(), buffer.GetSize()};
}

}  // namespace

int main(int argc, char** argv) {
  app::tune_allocator();
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

  // A home of the run's own: the series registry and the library index live there.
  std::string pattern = (fs::temp_directory_path() / "sorvel-bench-world-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
  fs::create_directories(root / "home");

  model::Book book;
  book.id = "bench-book";
  book.metadata.title = "Bench";
  auto project = persistence::create_project_folder(root, "Bench", book, false);
  if (!project) {
    std::fprintf(stderr, "the book could not be made: %s\n", project.error_text().c_str());
    return 1;
  }
  const fs::path folder = project->folder, world_file = folder / "world.json";
  model::World world = bench::generated_world();
  world.schema_version = 37;
  if (auto saved = persistence::world_lock_guard(world_file, world); !saved) {
    std::fprintf(stderr, "the World could not be saved: %s\n", saved.error().c_str());
    return 1;
  }
  const std::string stored = bench::read_file(world_file.c_str());
  const std::string compact = json::write_compact(world);
  const std::string open_args =
      R"({"projectPath":)" + json::write_compact(json::Value(folder.string())) + "}";
  const std::string save_args = R"({"worldFile":)" + json::write_compact(json::Value(world_file.string())) +
                                R"(,"world":)" + compact + "}";
  std::printf("World file: %zu entries, %.1f MB stored\n", world.entities.size(),
              static_cast<double>(stored.size()) / 1e6);

  app::AppContext app(2, 2);
  app::StartupOptions options;
  options.register_commands = commands::register_all_commands;
  app::start_application(app, options);
  auto invoke = [&](const char* name, const std::string& args) {
    auto answer = app::invoke_and_wait(app, app::CommandRequest{name, args, false, nullptr});
    if (!answer) {
      std::fprintf(stderr, "%s failed: %s\n", name, answer.error().c_str());
      std::exit(1);
    }
    return answer->size();
  };
  const fs::path registry = root / "home/.sorvel/series.json";
  // RapidJSON writes its own copy beside: replacing ours would make every save of ours meet a
  // file written by another writer, which it checks in full (measured apart below).
  fs::create_directories(root / "peer");
  const fs::path peer_file = root / "peer/world.json";

  std::vector<Contender> opening{
      {"ours: world_for_book, answered", [&] { return invoke("world_for_book", open_args); }},
      {"RapidJSON: read + DOM + compact answer",
       [&] {
         const std::string text = bench::read_file(world_file.c_str());
         rapidjson::Document doc;
         doc.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
         rapidjson::StringBuffer buffer;
         rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
         doc.Accept(writer);
         return buffer.GetSize();
       }},
      {"ours: the store's lookup (no answer written)",
       [&] { return commands::world_for_book_lookup(folder.string(), registry)->world->entities.size(); }},
      {"RapidJSON: read + DOM",
       [&] {
         const std::string text = bench::read_file(world_file.c_str());
         rapidjson::Document doc;
         doc.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
         return static_cast<std::size_t>(doc.MemberCount());
       }},
  };

  rapidjson::Document dom;
  dom.Parse(stored.data(), stored.size());
  std::vector<Contender> saving{
      {"ours: world_save, as called", [&] { return invoke("world_save", save_args); }},
      {"RapidJSON: parse argument + pretty + safe write",
       [&] {
         rapidjson::Document doc;
         doc.Parse<rapidjson::kParseValidateEncodingFlag>(save_args.data(), save_args.size());
         rapidjson::StringBuffer buffer;
         rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
         writer.SetIndent(' ', 2);
         doc["world"].Accept(writer);
         write_safely(peer_file, buffer.GetString(), buffer.GetSize());
         return buffer.GetSize();
       }},
      {"ours: the store's save of a World in memory",
       [&] { return static_cast<std::size_t>(persistence::world_lock_guard(world_file, world).ok()); }},
      {"RapidJSON: pretty from its DOM + safe write",
       [&] {
         const std::string text = rapid_pretty(dom);
         write_safely(peer_file, text.data(), text.size());
         return text.size();
       }},
  };

  // The first save after another writer replaced the file: the stored file is read and checked.
  std::vector<Contender> first_saves{
      {"ours: world_save over a file written elsewhere", [&] { return invoke("world_save", save_args); },
       [&] { write_safely(world_file, stored.data(), stored.size()); }},
      {"RapidJSON: parse argument + pretty + safe write",
       [&] {
         rapidjson::Document doc;
         doc.Parse<rapidjson::kParseValidateEncodingFlag>(save_args.data(), save_args.size());
         rapidjson::StringBuffer buffer;
         rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
         writer.SetIndent(' ', 2);
         doc["world"].Accept(writer);
         write_safely(peer_file, buffer.GetString(), buffer.GetSize());
         return buffer.GetSize();
       }},
  };

  bench::run_group("Opening the World of a book", opening, rounds, stored.size());
  bench::run_group("Saving the World of a book", saving, rounds, stored.size());
  bench::run_group("Saving over a World file another writer replaced", first_saves, rounds, stored.size());
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
