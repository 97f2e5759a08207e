// A shelf of three books of one series, each with a World of its own and pictures in the World's
// media folder, and the series registry that lists them: the start of a series transfer.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence::testing {

// A World written as this system writes a World it edited as a document: pretty, keys in order.
inline std::string saga_world_text(int book) {
  const std::string n = std::to_string(book);
  auto value = json::parse(R"({"schemaVersion":37,"id":"w-)" + n + R"(","name":"Lore of book )" + n +
                           R"(","createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z",)"
                           R"("entities":[{"id":"e)" +
                           n + R"(","kind":"character","name":"Ada )" + n +
                           R"(","image":"portrait.png"}],"relations":[]})");
  return json::write_pretty(*value);
}

struct SagaShelf {
  std::filesystem::path shelf;
  std::vector<std::filesystem::path> books;  // canonical project folders, in series order
  std::filesystem::path registry;
  std::filesystem::path shared;  // where the series' World folder goes
};

// `make_book(name, book text)` makes a project folder in `root/shelf`.
inline SagaShelf make_saga_shelf(
    const std::filesystem::path& root,
    const std::function<std::filesystem::path(const std::string&, const std::string&)>& make_book) {
  SagaShelf saga;
  saga.shelf = root / "shelf";
  std::string members;
  for (int i = 1; i <= 3; ++i) {
    std::string text = book_text();
    text.replace(text.find(R"("id":"book-1")"), 13, R"("id":"book-)" + std::to_string(i) + "\"");
    text.replace(text.find(R"("title":"T")"), 11, R"("title":"Book )" + std::to_string(i) + "\"");
    const std::filesystem::path book =
        std::filesystem::canonical(make_book("Book " + std::to_string(i), text));
    std::filesystem::create_directories(book / "world/maps");
    write_text(book / "world.json", saga_world_text(i));
    write_text(book / "world/portrait.png", "portrait of book " + std::to_string(i));
    write_text(book / "world/maps/coast.png", std::string(1000 + i, 'm'));
    saga.books.push_back(book);
    members += std::string(i > 1 ? "," : "") + R"({"projectPath":)" +
               json::write_compact(json::Value(book.string())) + R"(,"position":)" + std::to_string(i) + "}";
  }
  saga.registry = root / "home/.sorvel/series.json";
  std::filesystem::create_directories(saga.registry.parent_path());
  write_text(saga.registry, R"([{"id":"s1","name":" Saga: Dawn? ","books":[)" + members + "]}]");
  saga.shared = saga.books[0].parent_path() / "Saga_ Dawn_.sorvelworld";
  return saga;
}

// Every file below a folder by its relative path, with its bytes.
inline std::map<std::string, std::string> saga_files(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), folder).string()] = read_text(entry.path());
  return files;
}

}  // namespace sorvel::persistence::testing
