/*
 * Turns the window's series requests into calls on the persistence layer and sends the results
 * back as JSON text. A handler reads its arguments first, then passes a closure to
 * `with_registry`, which finds the registry path and runs the closure as a storage job;
 * `series_set_book_details` alone does its work directly. Results mostly pass through `as_json`,
 * and an error at any step becomes the answer unchanged. The handlers keep no state between calls:
 * the registry path is looked up afresh each time.
 */
#include "src/commands/library/series_commands.hpp"

#include <algorithm>

#include "json/record.hpp"
#include "model/series/series.hpp"
#include "model/world/results/command_results.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/release/release_pack.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/member_book_tasks.hpp"
#include "src/persistence/series/series_member_walks.hpp"
#include "src/persistence/series/series_rename_plan.hpp"
#include "src/persistence/series/series_tasks.hpp"

namespace sorvel::commands {

namespace {

namespace fs = std::filesystem;
namespace p = sorvel::persistence;

// Resolves the registry first, then runs `work` with it on the blocking pool.
template <class Work>
app::Answer with_registry(app::Call& call, Work work) {
  // The job may outlive the handler's frame, so `work` is moved in, and the handlers capture their
  // arguments by value; a reference to a local would dangle. The closure is not `mutable`, so
  // `work` is called as const and must allow that.
  return storage_job(call, [work = std::move(work)]() -> Result<std::string> {
    auto registry = p::series_registry_path();
    if (!registry) return std::move(registry).take_error();
    return work(*registry);
  });
}

// Lets a handler wrap a task in one expression: an error passes through untouched, and a value is
// moved into its JSON form, so the result must not be used again.
template <class T>
Result<std::string> as_json(Result<T> result) {
  if (!result) return std::move(result).take_error();
  return model::to_json_value_boxed(std::move(*result));
}

app::Answer series_list(app::Call& call) {
  return with_registry(call, [](const fs::path& registry) { return as_json(p::series_list_task(registry)); });
}

// Arguments are read here, outside the job, because `call` is not handed on to the closure.
app::Answer series_get(app::Call& call) {
  auto id = call.arg<std::string>("seriesId");
  return with_registry(call,
                       [id](const fs::path& registry) { return as_json(p::series_get_task(registry, id)); });
}

app::Answer series_create(app::Call& call) {
  auto name = call.arg<std::string>("name");
  return with_registry(
      call, [name](const fs::path& registry) { return as_json(p::series_create_task(registry, name)); });
}

app::Answer series_rename(app::Call& call) {
  auto id = call.arg<std::string>("seriesId");
  auto name = call.arg<std::string>("name");
  return with_registry(call, [id, name](const fs::path& registry) {
    return as_json(p::series_rename_task(registry, id, name));
  });
}

// The task yields nothing to convert, so the JSON text null is written by hand. The closure names
// its return type because its two returns, an error and a string, have different types.
app::Answer series_delete(app::Call& call) {
  auto id = call.arg<std::string>("seriesId");
  return with_registry(call, [id](const fs::path& registry) -> Result<std::string> {
    if (auto r = p::series_delete_task(registry, id); !r) return std::move(r).take_error();
    return std::string("null");
  });
}

// A member's path is text the registry keeps and compares as given: one holding NUL names no
// folder (the folder check refuses it) and still matches an entry of the same text.
app::Answer series_add_book(app::Call& call) {
  auto id = call.arg<std::string>("seriesId");
  auto project = call.arg<std::string>("projectPath");
  // The path goes on as the text received, without being turned into a filesystem path, which
  // keeps the comparison described above a comparison of text.
  return with_registry(call, [id, project](const fs::path& registry) {
    return as_json(p::add_series_book(registry, id, project));
  });
}

app::Answer series_remove_book(app::Call& call) {
  auto id = call.arg<std::string>("seriesId");
  auto project = call.arg<std::string>("projectPath");
  return with_registry(call, [id, project](const fs::path& registry) {
    return as_json(p::series_remove_book_task(registry, id, project));
  });
}

// The order of `orderedPaths` is the request itself, so the list is passed on exactly as it came,
// neither sorted nor stripped of repeats.
app::Answer series_reorder(app::Call& call) {
  auto id = call.arg<std::string>("seriesId");
  auto ordered = call.arg<std::vector<std::string>>("orderedPaths");
  return with_registry(call, [id, ordered](const fs::path& registry) {
    return as_json(p::reorder_series_books(registry, id, ordered));
  });
}

// Works in its own task: a small registry change.
app::Answer series_set_book_details(app::Call& call) {
  auto id = call.arg<std::string>("seriesId");
  auto project = call.arg<std::string>("projectPath");
  // Blurb and link stay optional all the way to the task, so a field the window left out remains
  // distinct from one sent as empty text.
  auto blurb = call.optional_arg<std::string>("blurb");
  auto link = call.optional_arg<std::string>("link");
  auto registry = p::series_registry_path();
  if (!registry) return std::move(registry).take_error();
  return as_json(p::set_series_book_details(*registry, id, project, blurb, link));
}

app::Answer series_apply_book_updates(app::Call& call) {
  auto id = call.arg<std::string>("seriesId");
  auto updates = call.arg<std::vector<model::SeriesBookUpdate>>("updates");
  // `worlds` and `apparatus` may be left out and then count as empty lists, so a request with only
  // book updates is valid. `updates` itself is required.
  auto worlds = call.optional_arg<std::vector<model::SeriesWorldUpdate>>("worlds").value_or(
      std::vector<model::SeriesWorldUpdate>{});
  auto apparatus = call.optional_arg<std::vector<model::SeriesApparatusUpdate>>("apparatus")
                       .value_or(std::vector<model::SeriesApparatusUpdate>{});
  // The three lists are moved into the closure, so the local ones are spent after this call. All
  // three go to the plan in one call rather than as separate jobs.
  return with_registry(call, [id, updates = std::move(updates), worlds = std::move(worlds),
                              apparatus = std::move(apparatus)](const fs::path& registry) {
    return as_json(p::apply_series_rename_plan(registry, id, updates, worlds, apparatus));
  });
}

// The name comes from the caller and is not looked up here, so the walk works with the name the
// window sent.
app::Answer series_sync_metadata(app::Call& call) {
  auto id = call.arg<std::string>("seriesId");
  auto name = call.arg<std::string>("seriesName");
  return with_registry(call, [id, name](const fs::path& registry) {
    return as_json(p::sync_series_metadata_walk(registry, id, name));
  });
}

app::Answer series_apply_also_by(app::Call& call) {
  auto id = call.arg<std::string>("seriesId");
  return with_registry(
      call, [id](const fs::path& registry) { return as_json(p::series_apply_also_by_task(registry, id)); });
}

// Needs a second path, that of the shared blocks, because the walk takes both. It is resolved
// inside the job after the registry, and its failure ends the command before any book is visited.
app::Answer series_stale_books(app::Call& call) {
  auto id = call.arg<std::string>("seriesId");
  return with_registry(call, [id](const fs::path& registry) -> Result<std::string> {
    auto blocks = p::shared_blocks_path();
    if (!blocks) return std::move(blocks).take_error();
    return as_json(p::stale_books_walk(registry, *blocks, id));
  });
}

// The source is checked against the members as text: one holding NUL is no member, and the
// opener refuses it.
app::Answer series_match_apply(app::Call& call) {
  auto id = call.arg<std::string>("seriesId");
  auto source = call.arg<std::string>("sourceProjectPath");
  // Only the fields listed here are handed to the walk, so the window decides what is matched.
  auto fields = call.arg<std::vector<model::MatchField>>("fields");
  return with_registry(call, [id, source, fields](const fs::path& registry) {
    return as_json(p::apply_series_match_walk(registry, id, source, fields));
  });
}

// As for matching: the source is text, and one holding NUL is no member and opens nothing.
app::Answer series_push_style(app::Call& call) {
  auto id = call.arg<std::string>("seriesId");
  auto source = call.arg<std::string>("sourceProjectPath");
  auto profile = call.arg<std::string>("profileId");
  return with_registry(call, [id, source, profile](const fs::path& registry) {
    return as_json(p::push_series_style_walk(registry, id, source, profile));
  });
}

// The batch sends the window no progress events (neither per book nor per product); the pack is
// made from the book the walk opened.
app::Answer series_batch_export(app::Call& call) {
  auto id = call.arg<std::string>("seriesId");
  auto preset = app::arg_read_by(call, "preset", &model::read_release_preset_argument);
  // Without a `watermark` argument the batch runs with it off.
  auto watermark = call.optional_arg<bool>("watermark").value_or(false);
  return with_registry(call, [id, preset, watermark](const fs::path& registry) -> Result<std::string> {
    // The walk is given the pack builder as a callback, so it decides when each book is built and
    // with which preset. Both progress callbacks are empty but must be supplied, since the
    // signatures ask for them.
    auto rows = p::export_series_walk(
        registry, id, preset, watermark,
        [](const model::Book& book, const fs::path& project, const model::ReleasePreset& used) {
          return build_release_pack(book, project, used, [](const ReleaseProgress&) {});
        },
        [](const model::SeriesExportRow&, std::size_t, std::size_t) {});
    return as_json(std::move(rows));
  });
}

}  // namespace

// Each handler is registered under its own function name. A new handler has to be added here too,
// as nothing else can reach it.
void register_series_commands(app::AppContext& app) {
  app::register_command(app, "series_list", series_list);
  app::register_command(app, "series_get", series_get);
  app::register_command(app, "series_create", series_create);
  app::register_command(app, "series_rename", series_rename);
  app::register_command(app, "series_delete", series_delete);
  app::register_command(app, "series_add_book", series_add_book);
  app::register_command(app, "series_remove_book", series_remove_book);
  app::register_command(app, "series_reorder", series_reorder);
  app::register_command(app, "series_set_book_details", series_set_book_details);
  app::register_command(app, "series_apply_book_updates", series_apply_book_updates);
  app::register_command(app, "series_sync_metadata", series_sync_metadata);
  app::register_command(app, "series_apply_also_by", series_apply_also_by);
  app::register_command(app, "series_stale_books", series_stale_books);
  app::register_command(app, "series_match_apply", series_match_apply);
  app::register_command(app, "series_push_style", series_push_style);
  app::register_command(app, "series_batch_export", series_batch_export);
}

}  // namespace sorvel::commands
