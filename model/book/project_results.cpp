/*
 * Ties the members of the project commands' answers to their JSON keys, and assembles the rename
 * answer's text by hand. That writer lets the RenameProjectResult table produce everything except
 * the warnings, then has the RenameWarning table write each of those, so a change to either table
 * changes its output.
 */
#include "model/book/project_results.hpp"

namespace sorvel::model {

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(OpenedProject, "OpenedProject", j::RecordOptions{},
                         j::field<&OpenedProject::manifest>("manifest"), j::field<&OpenedProject::book>("book"));
SORVEL_JSON_RECORD_TABLE(CreateProjectResult, "CreateProjectResult", j::RecordOptions{},
                         j::field<&CreateProjectResult::manifest>("manifest"),
                         j::field<&CreateProjectResult::book>("book"),
                         j::field<&CreateProjectResult::path>("path"));

SORVEL_JSON_RECORD_TABLE(RenameWarning, "RenameWarning", j::RecordOptions{},
                         j::field<&RenameWarning::code>("code"), j::field<&RenameWarning::detail>("detail"));

// `warnings` must stay the last field here: write_rename_project_result cuts the final two
// characters of this record's text and puts the elements in their place, so a key after it would
// be cut instead.
SORVEL_JSON_RECORD_TABLE(RenameProjectResult, "RenameProjectResult", j::RecordOptions{},
                         j::field<&RenameProjectResult::manifest>("manifest"),
                         j::field<&RenameProjectResult::path>("path"),
                         j::field<&RenameProjectResult::folder_renamed>("folderRenamed"),
                         j::field<&RenameProjectResult::book_title>("bookTitle", j::optional_defaulted,
                                                                    j::null_when_absent),
                         j::field<&RenameProjectResult::warnings>("warnings"));

void write_rename_warning(const RenameWarning& warning, std::string& out) { j::write_compact(warning, out); }

std::string write_rename_project_result(const RenameProjectResult& result) {
  // The values fill the members in the order the struct declares them. The empty list stands in
  // for the warnings, which the loop below adds.
  RenameProjectResult head{result.manifest, result.path, result.folder_renamed, result.book_title, {}};
  std::string out = j::write_compact(head);
  // `warnings` is the record's last key: its empty list "[]}" is opened again for the elements.
  out.resize(out.size() - 2);
  // With two warnings the text ends in `[{…},{…}]}`, the comma coming before the second only; with
  // none the loop adds nothing and the closing line restores `[]}`.
  for (std::size_t i = 0; i < result.warnings.size(); ++i) {
    if (i > 0) out += ',';
    write_rename_warning(result.warnings[i], out);
  }
  out += "]}";
  return out;
}

SORVEL_JSON_RECORD_TABLE(StoredFile, "StoredFile", j::RecordOptions{},
                         j::field<&StoredFile::filename>("filename"), j::field<&StoredFile::bytes>("bytes"));

SORVEL_JSON_RECORD_TABLE(ProjectStorageReport, "ProjectStorageReport", j::RecordOptions{},
                         j::field<&ProjectStorageReport::assets>("assets"),
                         j::field<&ProjectStorageReport::fonts>("fonts"),
                         j::field<&ProjectStorageReport::book_bytes>("bookBytes"));

SORVEL_JSON_RECORD_TABLE(ProjectFont, "ProjectFont", j::RecordOptions{}, j::field<&ProjectFont::stem>("stem"),
                         j::field<&ProjectFont::data_url>("dataUrl"));

SORVEL_JSON_RECORD_TABLE(FolderManuscript, "FolderManuscript", j::RecordOptions{},
                         j::field<&FolderManuscript::filename>("filename"),
                         j::field<&FolderManuscript::path>("path"));

}  // namespace sorvel::model
