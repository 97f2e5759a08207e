// The World Markdown commands: the editable Markdown export and entry templates, the review of
// edited notes brought back, their apply, the import history and undo. Each reads its arguments
// (the World the front end holds as a whole World), then runs under the editing-session guard,
// which refuses a session hosted or joined (a start still connecting passes); the templates touch
// no World and take no guard.
#include "src/commands/world/world_markdown_guards.hpp"

#include "model/style/feature_records.hpp"
#include "model/world/results/command_results.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/dispatcher.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/world/world_argument.hpp"
#include "src/commands/world/world_frame.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/markdown/import/markdown_import.hpp"
#include "src/persistence/world/markdown/markdown_export.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;

// Paths are read as text; one holding a NUL byte is refused only once every argument has read
// and the session guard has let the operation through (the system calls would cut it there and
// act on another file).
Result<void> refuse_nul_paths(std::initializer_list<std::string_view> paths) {
  for (std::string_view path : paths)
    if (auto checked = p::refuse_nul("path", path); !checked) return checked;
  return {};
}

// The `choices` argument: a list read element by element by the choice readers.
Result<std::vector<model::markdown_import::Choice>> read_choices_argument(const json::Value& value) {
  if (!value.is_array()) return make_error(json::invalid_type_message(value, "a sequence"));
  return model::markdown_import::read_choices_from_values(value.as_array());
}

p::MarkdownImportRequest import_request(app::Call& call) {
  p::MarkdownImportRequest request;
  request.world_file = call.arg<std::string>("worldFile");
  request.expected = world_arg(call, "expected");
  request.sources = call.arg<std::vector<std::string>>("sources");
  request.choices = app::arg_read_by(call, "choices", &read_choices_argument);
  return request;
}

app::Answer world_markdown_prepare(app::Call& call) {
  const auto request = import_request(call);
  auto& state = call.state<app::CollabState>("state");
  return with_session_guard<std::string>(state, [&]() -> Result<std::string> {
    if (auto checked = refuse_nul_paths({request.world_file.native()}); !checked)
      return std::move(checked).take_error();
    auto plan = p::prepare_markdown_import(request);
    if (!plan) return std::move(plan).take_error();
    return json::write_compact(p::markdown_import_plan_json(*plan));
  });
}

app::Answer world_markdown_apply(app::Call& call) {
  const auto request = import_request(call);
  const auto revision = call.arg<std::string>("revision");
  auto& state = call.state<app::CollabState>("state");
  return with_session_guard<std::string>(state, [&]() -> Result<std::string> {
    if (auto checked = refuse_nul_paths({request.world_file.native()}); !checked)
      return std::move(checked).take_error();
    auto applied = p::apply_markdown_import(request, revision);
    if (!applied) return std::move(applied).take_error();
    return model::to_json_value_boxed(std::move(*applied));
  });
}

app::Answer world_markdown_undo(app::Call& call) {
  const auto world_file = call.arg<std::string>("worldFile");
  const auto expected = world_arg(call, "expected");
  const auto batch = call.arg<std::string>("batchId");
  auto& state = call.state<app::CollabState>("state");
  return with_session_guard<std::string>(state, [&]() -> Result<std::string> {
    // The registry first: without a home folder nothing else is read.
    auto registry = p::series_registry_path();
    if (!registry) return std::move(registry).take_error();
    if (auto checked = refuse_nul_paths({world_file}); !checked) return std::move(checked).take_error();
    auto world = p::undo_markdown_import(world_file, expected, batch, *registry);
    if (!world) return std::move(world).take_error();
    return model::to_json_value_boxed(std::move(*world));
  });
}

app::Answer world_markdown_history(app::Call& call) {
  const auto world_file = call.arg<std::string>("worldFile");
  const auto expected = world_arg(call, "expected");
  auto& state = call.state<app::CollabState>("state");
  return with_session_guard<std::string>(state, [&]() -> Result<std::string> {
    if (auto checked = refuse_nul_paths({world_file}); !checked) return std::move(checked).take_error();
    auto rows = p::markdown_import_history(world_file, expected);
    if (!rows) return std::move(rows).take_error();
    return json::write_compact(p::markdown_history_json(*rows));
  });
}

app::Answer world_markdown_export(app::Call& call) {
  const auto world_file = call.arg<std::string>("worldFile");
  const auto expected = world_arg(call, "expected");
  const auto output = call.arg<std::string>("path");
  auto& state = call.state<app::CollabState>("state");
  return with_session_guard<std::string>(state, [&]() -> Result<std::string> {
    if (auto checked = refuse_nul_paths({world_file, output}); !checked) return std::move(checked).take_error();
    auto count = p::export_world_markdown(world_file, expected, output);
    if (!count) return std::move(count).take_error();
    return std::to_string(*count);
  });
}

app::Answer world_markdown_templates(app::Call& call) {
  const auto output = call.arg<std::string>("path");
  const auto fields = call.arg<p::TemplateFields>("fields");
  if (auto checked = refuse_nul_paths({output}); !checked) return std::move(checked).take_error();
  if (auto written = p::world_markdown_templates_write(output, fields); !written)
    return std::move(written).take_error();
  return app::null_answer();
}

}  // namespace

void register_world_markdown_guard_commands(app::AppContext& app) {
  // An interrupted import or undo is finished or rolled back when its World is next opened.
  p::install_world_import_recovery();
  app::register_command(app, "world_markdown_prepare", world_markdown_prepare);
  app::register_command(app, "world_markdown_apply", world_markdown_apply);
  app::register_command(app, "world_markdown_undo", world_markdown_undo);
  app::register_command(app, "world_markdown_history", world_markdown_history);
  app::register_command(app, "world_markdown_export", world_markdown_export);
  app::register_command(app, "world_markdown_templates", world_markdown_templates);
}

}  // namespace sorvel::commands
