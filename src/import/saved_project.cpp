/*
 * Reads a project's saved book in a fixed chain in which each step returns its own error at once:
 * gate and branch-base checks on the path, then canonical folder, book file, bytes, parsed book
 * and companion state, so a caller gets a SavedProject only when all of them passed.
 */
#include "src/import/saved_project.hpp"

#include "src/persistence/drafts/drafts_store.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/book_reads.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::importers {

namespace p = sorvel::persistence;

Result<SavedProject> load_saved_project(const std::filesystem::path& project_path) {
  if (auto gate = p::ensure_output_outside_pending_recovery(project_path); !gate)
    return std::move(gate).take_error();
  // Both as given and canonical, so a link into a base is refused too.
  if (auto base = p::refuse_immutable_branch_base(project_path); !base) return std::move(base).take_error();
  auto folder = p::canonical_path(project_path);
  if (!folder) return std::move(folder).take_error();
  if (auto base = p::refuse_immutable_branch_base(*folder); !base) return std::move(base).take_error();
  auto book_path = p::locate_book_file(*folder);
  if (!book_path) return make_error(p::format_project_error(book_path.error()));
  auto text = p::read_book_bytes(*book_path);
  if (!text) return std::move(text).take_error();
  auto book = model::deserialize_book(*text);
  if (!book) return std::move(book).take_error();
  // The companion state counts here as a yes or no: its value is dropped, but its failure refuses
  // a book that has itself parsed.
  if (auto state = p::companion_book_state(*folder, *book); !state) return make_error(state.error_text());
  return SavedProject{std::move(*folder), std::move(*book)};
}

}  // namespace sorvel::importers
