// Every command first checks that the project path exists; the merge runs on the blocking pool,
// the rest in their own task.
#include "src/commands/provenance/provenance.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_guards.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/provenance/book_project_paths.hpp"
#include "src/export/epub/provenance_mark.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/plain_write.hpp"
#include "src/persistence/projects/export_outputs.hpp"
#include "src/persistence/provenance/ledger_operations.hpp"
#include "src/persistence/provenance/provenance_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

// The shared ending of the commands that change the ledger's settings or certificate. A failed
// change answers its own error; after a successful one the file it returned is set aside and the
// status is computed again from the project folder, so the change must have finished before this
// is called.
app::Answer status_after(Result<model::ProvenanceFile> changed, const fs::path& project) {
  if (!changed) return std::move(changed).take_error();
  return app::record_answer(p::compute_provenance_status(project));
}

app::Answer provenance_status(app::Call& call) {
  // A path holding a NUL byte throws out of path_arg before the folder is looked at; a missing
  // folder comes back as an error value instead.
  auto project = require_existing_project_dir(path_arg(call, "projectPath"));
  if (!project) return std::move(project).take_error();
  return app::record_answer(p::compute_provenance_status(*project));
}

app::Answer provenance_verify_chain(app::Call& call) {
  auto project = require_existing_project_dir(path_arg(call, "projectPath"));
  if (!project) return std::move(project).take_error();
  // The outcome travels inside the answered record: past the folder check, this command has no
  // error branch of its own.
  return app::record_answer(p::verify_provenance_chains(*project));
}

app::Answer provenance_export_ledger(app::Call& call) {
  auto project = require_existing_project_dir(path_arg(call, "projectPath"));
  auto dest = path_arg(call, "destPath");
  // Tested only after destPath is read, so a refused destination is reported first even when the
  // project folder is missing too.
  if (!project) return std::move(project).take_error();
  if (auto written = p::export_provenance_ledger(*project, dest); !written)
    return std::move(written).take_error();
  return app::null_answer();
}

app::Answer provenance_record(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto events = call.arg<std::vector<model::IncomingEvent>>("events");
  auto project = require_existing_project_dir(project_path);
  if (!project) return std::move(project).take_error();
  auto summary = p::record_provenance_events(*project, events);
  if (!summary) return std::move(summary).take_error();
  // Answers the summary of this recording, not the whole status that the flag and certificate
  // commands return.
  return app::record_answer(*summary);
}

app::Answer provenance_set_flags(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto enabled = call.optional_arg<bool>("enabled");
  auto mark = call.optional_arg<bool>("markInExports");
  auto project = require_existing_project_dir(project_path);
  if (!project) return std::move(project).take_error();
  // Both flags are handed on as they came, so one the caller left out stays distinct from one sent
  // as false.
  return status_after(p::set_provenance_flags(*project, enabled, mark), *project);
}

app::Answer provenance_merge_copies(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto others = call.arg<std::vector<std::string>>("otherPaths");
  // path_arg covers a single string, so the list gets the same NUL check here. It runs before the
  // filter: one bad path refuses the whole call, even if its name would have been dropped as no
  // book project.
  for (const auto& other : others)
    if (auto checked = p::refuse_nul("path", other); !checked) throw app::ArgumentError(checked.error());
  auto project = require_existing_project_dir(project_path);
  if (!project) return std::move(project).take_error();
  // Only the other copies' book project folders are merged.
  const std::vector<std::string> copies = keep_book_project_paths(others);
  // May be empty when the filter keeps nothing; the merge still runs then, with no other folders.
  std::vector<fs::path> folders(copies.begin(), copies.end());
  // The job runs on another thread, so it captures its own copies of the project path and the
  // folder list and refers to no local of this function.
  auto merged = call.app().runtime().run_blocking<model::LedgerMergeResult>(
      [folder = *project, folders]() -> Result<model::LedgerMergeResult> {
        try {
          return p::reconcile_provenance_ledger(folder, folders);
        } catch (...) {
          // Anything thrown becomes this one fixed sentence, without the exception's text. An
          // error the merge returns normally keeps its own wording.
          return make_error("Merging the writing record was interrupted.");
        }
      });
  if (!merged) return std::move(merged).take_error();
  return app::record_answer(*merged);
}

app::Answer provenance_certificate_request(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto title = call.arg<std::string>("title");
  auto author = call.arg<std::string>("author");
  auto project = require_existing_project_dir(project_path);
  if (!project) return std::move(project).take_error();
  auto payload = p::gather_certificate_request(*project, title, author);
  // An empty payload carries no reason with it, so the sentence for the user is made here.
  if (!payload)
    return make_error("Nothing recorded yet \u2014 write for a while first, then generate the certificate.");
  // The payload alone: where it is sent is the page's, from the settings it reads itself.
  return json::write_compact(model::CertificateRequestResult{std::move(*payload)});
}

app::Answer provenance_store_certificate(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto id = call.arg<std::string>("id");
  auto token = call.arg<std::string>("token");
  auto issued_at = call.arg<std::string>("issuedAt");
  auto verify_url = call.arg<std::string>("verifyUrl");
  auto project = require_existing_project_dir(project_path);
  if (!project) return std::move(project).take_error();
  std::string keyring_note;
  auto stored = p::store_provenance_certificate(*project, id, token, issued_at, verify_url, &keyring_note);
  // Two cases end here: a failed store, which answers its error whether or not a note was set, and
  // a store with nothing to add, which answers the plain status. Below this line the certificate
  // is stored and the note is not empty.
  if (!stored || keyring_note.empty()) return status_after(std::move(stored), *project);
  // The status, and beside it the sentence that the token is kept for this run only.
  std::string answer = json::write_compact(p::compute_provenance_status(*project));
  // Reopens the finished object to add one more key: {"a":1} loses its brace, then gains
  // ,"keyringNote":"..." and a new brace. This relies on the compact text ending exactly in "}"
  // and on the status having at least one key, since the added text starts with a comma. The note
  // goes through the JSON writer so that its quotes are escaped.
  answer.pop_back();
  answer += ",\"keyringNote\":" + json::write_compact(json::Value(keyring_note)) + "}";
  return answer;
}

app::Answer provenance_clear_certificate(app::Call& call) {
  auto project = require_existing_project_dir(path_arg(call, "projectPath"));
  if (!project) return std::move(project).take_error();
  return status_after(p::clear_provenance_certificate(*project), *project);
}

// Both paths are read before the lock is taken, so a refused argument does not wait for it. The
// chosen file is written only in the last step, after the certificate, the drawing and the
// destination have each passed.
app::Answer provenance_qr_png(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto dest = path_arg(call, "destPath");
  // Held from the first check to the end of the write.
  auto guard = p::storage_lock();
  auto project = require_existing_project_dir(project_path);
  if (!project) return std::move(project).take_error();
  const model::ProvenanceFile file = p::load_provenance_file(*project);
  // A missing certificate and a revoked one get the same answer. The presence test must come
  // first, because the second half reads through the optional.
  if (!file.certificate || file.certificate->revoked)
    return make_error("This book has no live certificate yet.");
  auto png = exporting::draw_provenance_mark(file.certificate->verify_url, 32);
  if (!png) return std::move(png).take_error();
  if (auto allowed = p::check_export_output(dest); !allowed) return std::move(allowed).take_error();
  // The picture is the author's to place: written straight into the chosen file.
  if (auto written = p::write_file_plainly(
          dest, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
      !written)
    return std::move(written).take_error();
  return app::null_answer();
}

}  // namespace

// The handlers above are private to this source file, so these entries are what makes them
// reachable: a new handler needs its own line here, under the name callers will use.
void register_provenance_commands(app::AppContext& app) {
  app::register_command(app, "provenance_status", provenance_status);
  app::register_command(app, "provenance_verify_chain", provenance_verify_chain);
  app::register_command(app, "provenance_export_ledger", provenance_export_ledger);
  app::register_command(app, "provenance_record", provenance_record);
  app::register_command(app, "provenance_set_flags", provenance_set_flags);
  app::register_command(app, "provenance_merge_copies", provenance_merge_copies);
  app::register_command(app, "provenance_certificate_request", provenance_certificate_request);
  app::register_command(app, "provenance_store_certificate", provenance_store_certificate);
  app::register_command(app, "provenance_clear_certificate", provenance_clear_certificate);
  app::register_command(app, "provenance_qr_png", provenance_qr_png);
}

}  // namespace sorvel::commands
