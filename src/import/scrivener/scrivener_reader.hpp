// A Scrivener project read two ways: the documents under its Draft folder as a new book for the
// manuscript import, and the text documents outside it as sources for a World. Each document's
// content.rtf goes through our RTF reader; pictures in it reach only the import's staging folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/import/formats/rtf_reader.hpp"
#include "src/import/import_types.hpp"
#include "src/import/scrivener/scrivener_binder.hpp"

namespace sorvel::importers {

struct ScrivenerManuscript {
  model::Book book;
  std::vector<std::string> unreadable;   // titles whose content.rtf exists but did not read
  std::vector<std::string> left_behind;  // top-level items outside the Draft holding documents
  std::uint32_t pictures_dropped = 0;
  std::uint32_t left_behind_documents = 0;
};

struct ScrivenerDocument {
  std::string id;
  std::string title;
  std::vector<std::string> folders;  // enclosing items' titles, outermost first
  std::string text;
  std::optional<std::string> synopsis;
  bool unreadable = false;
};

struct ScrivenerWorldSources {
  std::vector<ScrivenerDocument> documents;
  std::vector<std::string> not_text;
  std::optional<std::string> title;
  std::uint32_t pictures_dropped = 0;
};

// Progress is reported as ("documents", index, total). Errors are the binder's codes, and
// "SCRIVENER_NO_DRAFT" or "SCRIVENER_DRAFT_EMPTY".
Result<ScrivenerManuscript> read_scrivener_manuscript(const std::filesystem::path& source,
                                                      const std::filesystem::path& staging,
                                                      const ImportProgress& progress);

Result<ScrivenerWorldSources> read_scrivener_world_sources(const std::filesystem::path& source);

// A document's content: none for a missing file (an empty document), an error for one that
// exists but cannot be read or is not RTF.
struct UnreadableDocument {};
std::variant<std::monostate, UnreadableDocument, std::vector<model::ContentNode>>
read_binder_document_content(const std::filesystem::path& project_folder, const std::string& id,
                             ImportedPictures& pictures);

// A content node's text for a World source: a paragraph's or block quote's runs joined, a
// list's items one per line, any other node's text pieces one per line; trimmed.
std::string content_node_plain_text(const model::ContentNode& node);

std::optional<std::string> read_binder_synopsis(const std::filesystem::path& project_folder,
                                                const std::string& id);

}  // namespace sorvel::importers
