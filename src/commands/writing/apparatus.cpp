/*
 * Serves the apparatus of a project, meaning its sources, citations and style, along with its
 * snapshots, the files attached to sources and two PDF readers. Each command reads its arguments
 * first and then passes a lambda to storage_job, or to deadline_read for the shelf; the lambda
 * holds its own copies and returns JSON text or an error. Project commands other than the three
 * for snapshots begin by confirming that the project folder exists. Reading goes through
 * peek_apparatus_file, which can report failure, or load_apparatus_file, which yields an apparatus
 * directly, and that choice decides what the caller sees of a bad file.
 */
#include "src/commands/writing/apparatus.hpp"

#include <filesystem>

#include "src/commands/projects/project_guards.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/domain/apparatus/apparatus_checks.hpp"
#include "src/domain/apparatus/inline_markup.hpp"
#include "src/domain/citations/citation_text.hpp"
#include "src/domain/citations/reference_format.hpp"
#include "src/import/pdf/pdf_metadata.hpp"
#include "src/import/pdf/pdf_page_measurement.hpp"
#include "src/persistence/apparatus/apparatus_snapshots.hpp"
#include "src/persistence/apparatus/apparatus_store.hpp"
#include "src/persistence/apparatus/source_attachments.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"

namespace sorvel::commands {
namespace {

// The `apparatus` argument through the document's own value reader; a missing or unreadable one
// rejects the call as an invalid argument.
model::ApparatusFile apparatus_arg(app::Call& call) {
  const json::Value* value = app::find_argument(call, "apparatus");
  if (value == nullptr) {
    // Thrown because the return type has no room for an error. It leaves the command before
    // storage_job is reached, so a bad argument never touches the project.
    throw app::ArgumentError(app::invalid_args_text("apparatus", call.command(),
                                                    app::missing_key_message(call.command(), "apparatus")));
  }
  auto apparatus = model::read_apparatus_from_value(*value);
  if (!apparatus)
    throw app::ArgumentError(app::invalid_args_text("apparatus", call.command(), apparatus.error()));
  return std::move(apparatus).value();
}

app::Answer apparatus_get(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  // Captured by value, so the job has its own path and does not lean on this function's locals.
  return storage_job(call, [project_path]() -> Result<std::string> {
    if (auto present = require_existing_project_dir(project_path); !present)
      return std::move(present).take_error();
    // A file that cannot be read shows as the empty apparatus; it is neither moved nor reported.
    auto apparatus = persistence::peek_apparatus_file(project_path);
    return model::write_apparatus_json_compact(apparatus ? *apparatus : model::default_apparatus());
  });
}

app::Answer apparatus_save(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  const model::ApparatusFile apparatus = apparatus_arg(call);
  return storage_job(call, [project_path, apparatus]() -> Result<std::string> {
    if (auto present = require_existing_project_dir(project_path); !present)
      return std::move(present).take_error();
    if (auto saved = persistence::save_apparatus_file(project_path, apparatus); !saved) {
      return std::move(saved).take_error();
    }
    // The reply is read back after the save, so the caller receives what a later load would give
    // and not an echo of its argument.
    return model::write_apparatus_json_compact(persistence::load_apparatus_file(project_path));
  });
}

app::Answer apparatus_import_sources(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto text = call.arg<std::string>("text");
  return storage_job(call, [project_path, text]() -> Result<std::string> {
    if (auto present = require_existing_project_dir(project_path); !present)
      return std::move(present).take_error();
    // The format is worked out from the text itself, and text that is not recognised ends the
    // import before the apparatus is touched.
    auto imported = domain::references::detect_reference_format(text);
    if (!imported) return std::move(imported).take_error();
    // The parsed sources are moved away here; from now on `imported` is used only for its
    // warnings.
    auto updated = persistence::update_apparatus_locked(project_path, std::move(imported->sources));
    if (!updated) return std::move(updated).take_error();
    // The source list comes from the updated apparatus, while the warnings come from parsing the
    // text, so the reply joins both results.
    const model::SourceImportResult result{std::move(updated->apparatus.sources),
                                           std::move(imported->warnings), updated->added,
                                           updated->duplicates};
    return json::write_compact(result);
  });
}

app::Answer apparatus_get_for_shelf(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  // The key contains the project path, so two projects never share one: /books/a gives
  // "apparatus:/books/a". The time allowed is 6000 milliseconds, which is six seconds.
  return deadline_read(call, "apparatus:" + project_path, std::chrono::milliseconds(6000),
                       persistence::ReadGateKind::Shelf,
                       [project_path](const persistence::ReadDeadline&) -> Result<std::string> {
                         if (auto present = require_existing_project_dir(project_path); !present)
                           return std::move(present).take_error();
                         auto apparatus = persistence::peek_apparatus_file(project_path);
                         // Unlike apparatus_get, which shows an unreadable file as the empty
                         // apparatus, this passes the failure on, so the shelf can tell the two
                         // cases apart.
                         if (!apparatus) return std::move(apparatus).take_error();
                         return model::write_apparatus_json_compact(*apparatus);
                       });
}

app::Answer apparatus_check(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return storage_job(call, [project_path]() -> Result<std::string> {
    if (auto present = require_existing_project_dir(project_path); !present)
      return std::move(present).take_error();
    // The findings need the book as well as the apparatus, so a book that does not load ends the
    // check with an error; the citation preview below carries on without it.
    auto loaded = persistence::load_project(project_path);
    if (!loaded) return make_error(loaded.error_text());
    const model::ApparatusFile apparatus = persistence::load_apparatus_file(project_path);
    return domain::apparatus::write_apparatus_findings(
        domain::apparatus::check_apparatus(loaded->book, apparatus));
  });
}

app::Answer apparatus_snapshot(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto reason = call.arg<std::string>("reason");
  return storage_job(call, [project_path, reason]() -> Result<std::string> {
    auto meta = persistence::snapshot_apparatus(project_path, reason);
    if (!meta) return std::move(meta).take_error();
    // There are two layers: the outer result says whether the snapshot failed, the inner one
    // whether there is a snapshot to describe. An empty inner value is a success and is answered
    // as JSON null.
    return *meta ? json::write_compact(**meta) : std::string("null");
  });
}

app::Answer apparatus_snapshots(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return storage_job(call, [project_path]() -> Result<std::string> {
    return persistence::snapshot_list_to_json(persistence::list_apparatus_snapshots(project_path));
  });
}

app::Answer apparatus_restore_snapshot(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto file = call.arg<std::string>("file");
  return storage_job(call, [project_path, file]() -> Result<std::string> {
    auto restored = persistence::restore_apparatus_snapshot(project_path, file);
    if (!restored) return std::move(restored).take_error();
    // Answers in the same form as apparatus_get, so the caller can show the restored state without
    // a second read.
    return model::write_apparatus_json_compact(*restored);
  });
}

// The citation as the book will show it, as plain text: the note in the note style, the in-text
// citation in the others.
Result<std::string> preview_citation_text(const std::string& project_path, const std::string& citation_id) {
  if (auto present = require_existing_project_dir(project_path); !present)
    return std::move(present).take_error();
  const model::ApparatusFile apparatus = persistence::load_apparatus_file(project_path);
  // This pointer and `source` below point into `apparatus`, which has to stay alive and unchanged
  // until the text is formatted.
  const model::Citation* citation = nullptr;
  // The first match wins, so if two citations shared an identifier the earlier one would be shown.
  for (const model::Citation& c : apparatus.citations) {
    if (c.id == citation_id) {
      citation = &c;
      break;
    }
  }
  if (!citation) return make_error("That citation is no longer in the apparatus.");
  const model::Source* source = nullptr;
  for (const model::Source& s : apparatus.sources) {
    if (s.id == citation->source_id) {
      source = &s;
      break;
    }
  }
  // A citation can outlive its source, so this case has a message of its own, apart from the one
  // for a missing citation.
  if (!source) return make_error("The reference this citation points at is no longer in your library.");
  // Checked again because a failed book load is tolerated below: if the folder had vanished since
  // the first check, the caller would get a preview with English terms where an error is due.
  if (auto present = require_existing_project_dir(project_path); !present)
    return std::move(present).take_error();
  auto loaded = persistence::load_project(project_path);
  // The book is needed only for its language. When it does not load, English terms are used and
  // the preview still works.
  const auto& terms =
      domain::references::localized_citation_terms(loaded ? loaded->book.metadata.language : "en");
  // ChicagoNote alone takes the note formatter, which needs no style argument; the other styles
  // share format_citation and are told apart by the style passed to it.
  const std::string text =
      apparatus.style == model::CitationStyle::ChicagoNote
          ? domain::references::format_note_citation(*source, *citation, terms)
          : domain::references::format_citation(*source, *citation, apparatus.style, terms);
  return domain::apparatus::strip_inline_markup(text);
}

app::Answer apparatus_preview_citation(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto citation_id = call.arg<std::string>("citationId");
  return storage_job(call, [project_path, citation_id]() -> Result<std::string> {
    auto text = preview_citation_text(project_path, citation_id);
    if (!text) return std::move(text).take_error();
    // Job results are JSON text, so a plain string has to be quoted and escaped before it is
    // returned.
    return json_text(*text);
  });
}

// ---- source attachments ----

app::Answer source_attach_file(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto file_path = path_arg(call, "filePath");
  return storage_job(call, [project_path, file_path]() -> Result<std::string> {
    if (auto present = require_existing_project_dir(project_path); !present)
      return std::move(present).take_error();
    auto name = persistence::attach_source_file(project_path, file_path);
    if (!name) return std::move(name).take_error();
    // The reply is the name that the store returns, not the path the caller passed in.
    return json_text(*name);
  });
}

app::Answer source_detach_file(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto filename = path_arg(call, "filename", "attachment name");
  return storage_job(call, [project_path, filename]() -> Result<std::string> {
    if (auto present = require_existing_project_dir(project_path); !present)
      return std::move(present).take_error();
    if (auto detached = persistence::detach_source_file(project_path, filename); !detached)
      return std::move(detached).take_error();
    // Success has nothing to report, and the JSON literal null says so; an empty string would not
    // be valid JSON.
    return std::string("null");
  });
}

app::Answer source_attachment_path(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto filename = path_arg(call, "filename", "attachment name");
  return storage_job(call, [project_path, filename]() -> Result<std::string> {
    if (auto present = require_existing_project_dir(project_path); !present)
      return std::move(present).take_error();
    auto path = persistence::source_attachment_path(project_path, filename);
    if (!path) return std::move(path).take_error();
    return json_text(*path);
  });
}

app::Answer source_check_attachments(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto named_value = call.arg<json::Value>("named");
  std::vector<std::pair<std::string, std::string>> named;
  // Always throws, and the code after each call relies on that: as_array below is reached only
  // when the value is an array.
  const auto refuse = [&call](std::string_view why) {
    throw app::ArgumentError(app::invalid_args_text("named", call.command(), why));
  };
  if (!named_value.is_array()) refuse("invalid type: expected a list of [sourceId, filename] pairs");
  for (const json::Value& pair : named_value.as_array()) {
    // The size is tested before elements 0 and 1 are read, and that order must stay. ["s1",
    // "a.pdf"] passes, while ["s1"] and ["s1", 7] are refused, and one bad pair refuses the whole
    // call.
    if (!pair.is_array() || pair.as_array().size() != 2 || !pair.as_array()[0].is_string() ||
        !pair.as_array()[1].is_string())
      refuse("invalid type: expected a pair of two strings");
    named.emplace_back(pair.as_array()[0].as_string(), pair.as_array()[1].as_string());
  }
  // The whole list is converted before the job is created, so a malformed one never leads to a
  // file check.
  return storage_job(call, [project_path, named]() -> Result<std::string> {
    if (auto present = require_existing_project_dir(project_path); !present)
      return std::move(present).take_error();
    std::string out = "[";
    for (const auto& check : persistence::check_source_attachments(project_path, named)) {
      // `out` starts as the single character "[", so a size above 1 means an object is already
      // there and a comma is due. With no results the answer is "[]".
      if (out.size() > 1) out += ",";
      // The last two fields are added raw because they are already JSON literals, a boolean and a
      // number, and must not be quoted.
      out += ObjectText()
                 .text("sourceId", check.source_id)
                 .text("filename", check.filename)
                 .raw("present", check.present ? "true" : "false")
                 .raw("bytes", std::to_string(check.bytes))
                 .done();
    }
    return out + "]";
  });
}

// ---- PDF sources ----

app::Answer source_read_pdf_metadata(app::Call& call) {
  // Both PDF commands work on a file of the caller's choosing and not on a project, so there is no
  // project folder to check.
  auto file_path = path_arg(call, "filePath");
  return storage_job(call, [file_path]() -> Result<std::string> {
    auto metadata = importers::read_pdf_metadata(file_path);
    if (!metadata) return std::move(metadata).take_error();
    return model::write_pdf_source_metadata_json(std::move(*metadata));
  });
}

app::Answer measure_pdf_page(app::Call& call) {
  auto file_path = path_arg(call, "filePath");
  return storage_job(call, [file_path]() -> Result<std::string> {
    auto measurement = importers::measure_pdf_file(file_path);
    if (!measurement) return std::move(measurement).take_error();
    return json::write_compact(*measurement);
  });
}

}  // namespace

// Each string is the name a call arrives under, so changing one breaks its callers even though
// everything still compiles.
void register_apparatus_commands(app::AppContext& app) {
  app::register_command(app, "apparatus_get", apparatus_get);
  app::register_command(app, "apparatus_save", apparatus_save);
  app::register_command(app, "apparatus_import_sources", apparatus_import_sources);
  app::register_command(app, "apparatus_get_for_shelf", apparatus_get_for_shelf);
  app::register_command(app, "apparatus_check", apparatus_check);
  app::register_command(app, "apparatus_snapshot", apparatus_snapshot);
  app::register_command(app, "apparatus_snapshots", apparatus_snapshots);
  app::register_command(app, "apparatus_restore_snapshot", apparatus_restore_snapshot);
  app::register_command(app, "apparatus_preview_citation", apparatus_preview_citation);
  app::register_command(app, "source_attach_file", source_attach_file);
  app::register_command(app, "source_detach_file", source_detach_file);
  app::register_command(app, "source_attachment_path", source_attachment_path);
  app::register_command(app, "source_check_attachments", source_check_attachments);
  app::register_command(app, "source_read_pdf_metadata", source_read_pdf_metadata);
  app::register_command(app, "measure_pdf_page", measure_pdf_page);
}

}  // namespace sorvel::commands
