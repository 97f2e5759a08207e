// A project file that holds one record as its whole document (the manifest, the styles file).
// Read like read_text, except that a document which is neither an object nor an array names
// the record's array form in its invalid-type error ("struct ProjectManifest with 10 elements"):
// those files' own readers have always answered so, and the loader's damaged-file message shows it.
#pragma once

#include <string_view>

#include "json/record.hpp"

namespace sorvel::json {

namespace engine {
Result<void> read_stored_document_text(const TypeOps& type, void* out, std::string_view text);
}  // namespace engine

template <class T>
Result<T> read_stored_document(std::string_view text) {
  T out{};
  Result<void> r = engine::read_stored_document_text(type_ops_v<T>, &out, text);
  if (!r) return std::move(r).take_error();
  return out;
}

}  // namespace sorvel::json
