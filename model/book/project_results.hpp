// What the project commands answer the window after creating, renaming or measuring a project.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/book/book.hpp"

namespace sorvel::model {

// The answer of opening a project: its manifest and its book.
struct OpenedProject {
  ProjectManifest manifest;
  Book book;
  bool operator==(const OpenedProject&) const = default;
};
SORVEL_JSON_RECORD(OpenedProject);

struct CreateProjectResult {
  ProjectManifest manifest;
  Book book;
  std::string path;  // the project folder as text
  bool operator==(const CreateProjectResult&) const = default;
};
SORVEL_JSON_RECORD(CreateProjectResult);

// One follow-up step of a rename that did not get done; the rename itself stands.
struct RenameWarning {
  std::string code;
  std::string detail;  // written even when empty
  bool operator==(const RenameWarning&) const = default;
};
SORVEL_JSON_RECORD(RenameWarning);

struct RenameProjectResult {
  ProjectManifest manifest;
  std::string path;  // the current folder as text
  bool folder_renamed = false;
  std::optional<std::string> book_title;  // null when the title was not applied
  std::vector<RenameWarning> warnings;
  bool operator==(const RenameProjectResult&) const = default;
};
SORVEL_JSON_RECORD(RenameProjectResult);

// One warning as its JSON object ("code", then "detail"), appended to `out`.
void write_rename_warning(const RenameWarning& warning, std::string& out);
// The answer of a rename, compact, each warning written by the writer above.
std::string write_rename_project_result(const RenameProjectResult& result);

struct StoredFile {
  std::string filename;
  std::uint64_t bytes = 0;
  bool operator==(const StoredFile&) const = default;
};
SORVEL_JSON_RECORD(StoredFile);

struct ProjectStorageReport {
  std::vector<StoredFile> assets;
  std::vector<StoredFile> fonts;
  std::uint64_t book_bytes = 0;
  bool operator==(const ProjectStorageReport&) const = default;
};
SORVEL_JSON_RECORD(ProjectStorageReport);

// One font file of the project's fonts folder, handed to the web view whole.
struct ProjectFont {
  std::string stem;      // "font" when the name has none or it is not valid Unicode
  std::string data_url;  // data:font/...;base64,...
  bool operator==(const ProjectFont&) const = default;
};
SORVEL_JSON_RECORD(ProjectFont);

// One manuscript file of a folder the author picked.
struct FolderManuscript {
  std::string filename;
  std::string path;  // the folder as passed, joined with the file name
  bool operator==(const FolderManuscript&) const = default;
};
SORVEL_JSON_RECORD(FolderManuscript);

}  // namespace sorvel::model
