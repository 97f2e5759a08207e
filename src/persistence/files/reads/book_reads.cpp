/*
 * Reads book files through the whole-file readers, which set no size cap; FileKind::Book only
 * picks the words of an error text there.
 */
#include "src/persistence/files/reads/book_reads.hpp"

namespace sorvel::persistence {

Result<std::string> read_book_bytes(const std::filesystem::path& path, Links links) {
  return read_whole_file(path, FileKind::Book, links);
}

Result<std::optional<std::string>> read_book_bytes_if_present(const std::filesystem::path& path,
                                                              Links links) {
  return read_whole_file_if_present(path, FileKind::Book, links);
}

}  // namespace sorvel::persistence
