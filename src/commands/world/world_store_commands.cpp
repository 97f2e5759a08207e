#include "src/commands/world/world_store_commands.hpp"

#include <future>
#include <memory>
#include <mutex>
#include <system_error>

#include "json/records/member_texts.hpp"
#include "json/text.hpp"
#include "model/world/far_days.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/world/world_argument.hpp"
#include "src/commands/world/world_frame.hpp"
#include "src/commands/world/world_lookup.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/library/library_index_file.hpp"
#include "src/persistence/library/library_index_operations.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "src/persistence/world/store/world_text_read.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

// A World of many entries takes a while to give back to the allocator (a fifth of an open or a
// save of 10,000 entries): the answer goes out first and the World is freed beside it. At most
// one World waits to be freed, so opening after opening never holds more than one spare World.
constexpr std::size_t kFreedBeside = 1000;
std::mutex release_mutex;
std::future<void> release_pending;

void release_after_answer(model::World&& done) {
  if (done.entities.size() < kFreedBeside) return;
  auto world = std::make_unique<model::World>(std::move(done));
  std::lock_guard lock(release_mutex);
  if (release_pending.valid()) release_pending.wait();
  try {
    release_pending = std::async(std::launch::async, [held = std::move(world)]() mutable { held.reset(); });
  } catch (const std::system_error&) {
    // No thread to be had: the World is freed here, as the lambda that held it is dropped.
  }
}

// Saves the World, then drops the library index entries derived from it (still under the storage
// lock, after the World save lock is released). The index is best effort: the World is saved.
Result<void> save_world_and_invalidate_index(const fs::path& data_folder, const fs::path& registry,
                                             const fs::path& world_file, const model::World& world) {
  auto guard = p::storage_lock();
  if (auto saved = p::world_lock_guard(world_file, world); !saved) return saved;
  p::invalidate_index_for_world(data_folder, registry, world_file, world.id);
  return {};
}

struct WorldSaveArguments {
  fs::path world_file;
  model::World world;
};

// The call as the front end writes it: `{"worldFile":"…","world":{…}}`. The World's text is
// then everything between `"world":` and the final brace, found without a pass over its 30 MB:
// when that text reads as one World, the call had these two keys exactly once. Any other shape
// answers nothing and is read member by member.
std::optional<std::pair<std::string_view, std::string_view>> file_then_world(std::string_view args) {
  std::size_t at = 0;
  const auto skip_space = [&] {
    while (at < args.size() && (args[at] == ' ' || args[at] == '\t' || args[at] == '\n' || args[at] == '\r'))
      ++at;
  };
  const auto take = [&](std::string_view word) {
    skip_space();
    if (args.substr(at, word.size()) != word) return false;
    at += word.size();
    return true;
  };
  if (!take("{") || !take("\"worldFile\"") || !take(":")) return std::nullopt;
  skip_space();
  const std::size_t file_start = at;
  if (at >= args.size() || args[at] != '"') return std::nullopt;
  for (++at; at < args.size() && args[at] != '"'; ++at) {
    if (args[at] == '\\') ++at;
  }
  if (at >= args.size()) return std::nullopt;
  const std::string_view file = args.substr(file_start, ++at - file_start);
  if (!take(",") || !take("\"world\"") || !take(":")) return std::nullopt;
  std::size_t end = args.size();
  while (end > at &&
         (args[end - 1] == ' ' || args[end - 1] == '\t' || args[end - 1] == '\n' || args[end - 1] == '\r'))
    --end;
  if (end == at || args[end - 1] != '}') return std::nullopt;
  return std::pair{file, args.substr(at, end - 1 - at)};
}

// The whole World travels as one argument of some 30 MB. It is read straight from its text (the
// text road of the World reader, three times faster than building the argument tree first). Any
// call that does not have each key exactly once, and any World the text road refuses, is read the
// ordinary way, which gives the ordinary refusals. So is a call whose arguments would not parse:
// the text road only scans a key it skips, and would take a World no other command is handed.
std::optional<WorldSaveArguments> read_world_save_quickly(app::Call& call, bool leading_first = true) {
  const app::CommandRequest& request = call.request();
  if (request.args_are_bytes || request.args_json.empty()) return std::nullopt;
  if (leading_first && !json::check_parses(request.args_json)) return std::nullopt;
  std::optional<std::string_view> file_text, world_text;
  const auto leading = leading_first ? file_then_world(request.args_json) : std::nullopt;
  if (leading) {
    std::tie(file_text, world_text) = *leading;
  } else {
    auto members = json::object_member_texts(request.args_json);
    if (!members) return std::nullopt;
    for (const auto& [key, text] : *members) {
      if (key != "worldFile" && key != "world") continue;
      auto& slot = key == "worldFile" ? file_text : world_text;
      if (slot) return std::nullopt;
      slot = text;
    }
    if (!file_text || !world_text) return std::nullopt;
  }
  const auto refuse = [&](std::string_view key, const std::string& reason) -> app::ArgumentError {
    return app::ArgumentError(app::invalid_args_text(key, call.command(), reason));
  };
  auto file_value = json::parse(*file_text);
  if (!file_value) {
    if (leading) return read_world_save_quickly(call, false);
    throw refuse("worldFile", file_value.error());
  }
  auto file = json::read_value<std::string>(*file_value);
  if (!file) throw refuse("worldFile", file.error());
  if (auto checked = p::refuse_nul("path", *file); !checked) throw app::ArgumentError(checked.error());

  WorldSaveArguments arguments{fs::path(*file), {}};
  auto world = model::world_from_json_text(*world_text);
  if (!world) {
    // The text after "world": may hold more than the World (another key after it): the call is
    // read member by member. A World the text refuses is read from the parsed arguments, whose
    // refusal is the one every command with a World argument gives (the first fault in byte
    // order of the keys, a repeated key held once, no position).
    if (leading) return read_world_save_quickly(call, false);
    return std::nullopt;
  }
  arguments.world = std::move(*world);
  return arguments;
}

WorldSaveArguments read_world_save_arguments(app::Call& call) {
  if (auto quick = read_world_save_quickly(call)) return std::move(*quick);
  WorldSaveArguments arguments{path_arg(call, "worldFile"), {}};
  arguments.world = world_arg(call, "world");
  return arguments;
}

app::Answer world_save(app::Call& call) {
  // The file on disk is checked by the save itself, under the storage lock and the World save lock.
  auto arguments = read_world_save_arguments(call);
  const fs::path& world_file = arguments.world_file;
  // The window gives back a day past 2^53 as its nearest double; the file's exact day stands for it.
  auto guard = p::storage_lock();
  if (model::holds_far_days(arguments.world))
    if (auto text = p::read_world_text(world_file))
      if (auto stored = model::world_from_json_text(text->view()))
        model::keep_exact_far_days(arguments.world, *stored);
  const model::World& world = arguments.world;
  // The library index beside app_settings.json, as the library commands keep it.
  auto data_folder = p::library_index_folder(call.app().paths);
  auto registry = p::series_registry_path();
  Result<void> saved = data_folder && registry
                           ? save_world_and_invalidate_index(*data_folder, *registry, world_file, world)
                           : p::world_lock_guard(world_file, world);
  release_after_answer(std::move(arguments.world));
  if (!saved) return std::move(saved).take_error();
  return app::null_answer();
}

app::Answer world_create_for_book(app::Call& call) {
  const fs::path project = path_arg(call, "projectPath");
  auto name = call.arg<std::string>("name");
  auto world = p::create_world_for_book(project, name, p::current_timestamp());
  if (!world) return std::move(world).take_error();
  return world_answer(std::move(*world));
}

app::Answer lookup_answer(Result<WorldLookup> lookup) {
  if (!lookup) return std::move(lookup).take_error();
  std::string answer = world_for_book_result_to_json(*lookup);
  if (lookup->world) release_after_answer(std::move(*lookup->world));
  return answer;
}

app::Answer world_for_book(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto registry = p::series_registry_path();
  if (!registry) return std::move(registry).take_error();
  return lookup_answer(world_for_book_lookup(project, *registry));
}

app::Answer world_for_book_local(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto& state = call.state<app::CollabState>("state");
  return lookup_answer(
      run_session_guarded<WorldLookup>(state, [&] { return world_for_book_local_lookup(project); }));
}

app::Answer world_for_series(app::Call& call) {
  auto series_id = call.arg<std::string>("seriesId");
  auto registry = p::series_registry_path();
  if (!registry) return std::move(registry).take_error();
  return lookup_answer(world_for_series_lookup(series_id, *registry));
}

app::Answer world_repair_path(app::Call& call) {
  auto series_id = call.arg<std::string>("seriesId");
  auto world_dir = path_arg(call, "worldDir");
  if (auto repaired = repair_series_world_path(series_id, world_dir); !repaired)
    return std::move(repaired).take_error();
  return app::null_answer();
}

}  // namespace

void register_world_store_commands(app::AppContext& app) {
  app::register_command(app, "world_save", world_save);
  app::register_command(app, "world_create_for_book", world_create_for_book);
  app::register_command(app, "world_for_book", world_for_book);
  app::register_command(app, "world_for_book_local", world_for_book_local);
  app::register_command(app, "world_for_series", world_for_series);
  app::register_command(app, "world_repair_path", world_repair_path);
}

}  // namespace sorvel::commands
