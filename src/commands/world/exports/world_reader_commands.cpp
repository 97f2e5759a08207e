/*
 * Turns the two calls of the reader export into a preflight and a write. Both go through one
 * argument reader, so the same inputs are refused in the same words in either call. Nothing is
 * kept between the calls: the write has to send the file, expected World, selection and labels
 * again, adding the revision and the target path. A failure while reading arguments is thrown,
 * while a failure of the export itself is returned as the answer's error.
 */
#include "src/commands/world/exports/world_reader_commands.hpp"

#include "src/app/arguments.hpp"
#include "src/commands/world/world_argument.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/export/world_reader/reader_driver.hpp"

namespace sorvel::commands {
namespace {

namespace wr = sorvel::exporting::world_reader;

struct ReaderArguments {
  std::filesystem::path world_file;
  model::World expected;
  std::optional<std::string> expected_label;
  wr::Selection selection;
  wr::Labels labels;
};

// Reads in a fixed order and throws at the first bad argument, so a call with both a bad selection
// and bad labels names only the selection. Because the key starts with "expected", world_arg
// leaves a day past the limit to the later comparison with the saved World.
ReaderArguments read_reader_arguments(app::Call& call) {
  ReaderArguments arguments;
  arguments.world_file = path_arg(call, "worldFile");
  arguments.expected = world_arg(call, "expected");
  arguments.expected_label = call.optional_arg<std::string>("expectedLabel");
  const json::Value* selection = app::find_argument(call, "selection");
  if (!selection)
    throw app::ArgumentError(app::invalid_args_text("selection", call.command(),
                                                    app::missing_key_message(call.command(), "selection")));
  auto read_selection = model::world_reader::read_reader_selection(*selection);
  if (!read_selection)
    throw app::ArgumentError(app::invalid_args_text("selection", call.command(), read_selection.error()));
  arguments.selection = std::move(*read_selection);
  const json::Value* labels = app::find_argument(call, "labels");
  if (!labels)
    throw app::ArgumentError(
        app::invalid_args_text("labels", call.command(), app::missing_key_message(call.command(), "labels")));
  auto read = wr::read_labels(*labels);
  if (!read) throw app::ArgumentError(app::invalid_args_text("labels", call.command(), read.error()));
  arguments.labels = std::move(*read);
  return arguments;
}

app::Answer world_prepare_reader(app::Call& call) {
  ReaderArguments a = read_reader_arguments(call);
  auto preflight = wr::render_world_reader(a.world_file, a.expected, a.expected_label, a.selection, a.labels);
  if (!preflight) return std::move(preflight).take_error();
  return wr::reader_preflight_summary(*preflight);
}

app::Answer world_write_reader(app::Call& call) {
  ReaderArguments a = read_reader_arguments(call);
  auto revision = call.arg<std::string>("revision");
  auto path = path_arg(call, "path");
  // The inputs are passed on exactly as in the preflight, since the revision is of use only beside
  // the same inputs.
  auto written = wr::write_reader_file(a.world_file, a.expected, a.expected_label, a.selection, a.labels,
                                       revision, path);
  if (!written) return std::move(written).take_error();
  return app::null_answer();
}

}  // namespace

void register_world_reader_commands(app::AppContext& app) {
  app::register_command(app, "world_prepare_reader", world_prepare_reader);
  app::register_command(app, "world_write_reader", world_write_reader);
}

}  // namespace sorvel::commands
