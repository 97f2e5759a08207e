// One book project opened for the suggested-edits store, and the accept transaction that writes
// its book file, `suggestions.json` and `manifest.json` together. The bytes read at opening are
// kept: their digests guard the commit against another program's writes in between.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::persistence {

struct SuggestionStoreContext {
  std::filesystem::path project_folder;  // canonical
  std::string book_id;
  std::string book_file_name;  // as the manifest names it
  std::string book_bytes;
  std::string manifest_bytes;
  json::Value book_value;
  json::Value manifest_value;
};

// Refuses a branch base, finishes pending recoveries, refuses reserved file names and a book the
// book reader or the music and branch checks refuse; reads the book and the manifest.
Result<SuggestionStoreContext> open_suggestion_store(const std::filesystem::path& folder);

// The book's value read as a book (a check only): "Invalid manuscript: " and the reader's text.
Result<void> check_book_value(const json::Value& book);

// Writes the three files as one transaction; `old_suggestions` are the bytes of
// `suggestions.json` the operation read.
Result<void> commit_suggestion_acceptance(const SuggestionStoreContext& context, const json::Value& new_book,
                                          const json::Value& new_document,
                                          const std::string& old_suggestions);

}  // namespace sorvel::persistence
