#include "model/book/project_results.hpp"

namespace sorvel::model {

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(CreateProjectResult, "CreateProjectResult", j::RecordOptions{},
                         j::field<&CreateProjectResult::manifest>("manifest"),
                         j::field<&CreateProjectResult::book>("book"),
                         j::field<&CreateProjectResult::path>("path"));

SORVEL_JSON_RECORD_TABLE(RenameWarning, "RenameWarning", j::RecordOptions{},
                         j::field<&RenameWarning::code>("code"), j::field<&RenameWarning::detail>("detail"));

SORVEL_JSON_RECORD_TABLE(RenameProjectResult, "RenameProjectResult", j::RecordOptions{},
                         j::field<&RenameProjectResult::manifest>("manifest"),
                         j::field<&RenameProjectResult::path>("path"),
                         j::field<&RenameProjectResult::folder_renamed>("folderRenamed"),
                         j::field<&RenameProjectResult::book_title>("bookTitle", j::optional_defaulted,
                                                                    j::null_when_absent),
                         j::field<&RenameProjectResult::warnings>("warnings"));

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
