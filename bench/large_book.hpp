// The large book the benchmarks share: the sample book with its outline repeated until the
// stored file passes 20 MB (about 21.7 MB), so every benchmark reads and writes the same text.
#pragma once

#include <string>

#include "model/book/book.hpp"
#include "src/commands/projects/project.hpp"

namespace sorvel::bench {

inline model::Book large_book() {
  auto book = model::deserialize_book(commands::sample_book_text());
  const auto sections = book->sections;
  const std::size_t copies = 20u * 1024 * 1024 / model::write_book(*book).size() + 1;
  for (std::size_t i = 1; i < copies; ++i) {
    book->sections.insert(book->sections.end(), sections.begin(), sections.end());
  }
  while (model::write_book(*book).size() < 20u * 1024 * 1024) {
    for (std::size_t i = 0; i < copies / 20 + 1; ++i) {
      book->sections.insert(book->sections.end(), sections.begin(), sections.end());
    }
  }
  return std::move(*book);
}

}  // namespace sorvel::bench
