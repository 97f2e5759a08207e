// Three member books of one series, the first with its own World and the series with a shared
// World, and the rename plan that writes the new series name into every book, both Worlds and
// the first book's apparatus.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "src/persistence/apparatus/apparatus_store.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence::testing {

struct RenamePlan {
  std::filesystem::path registry;
  std::vector<std::filesystem::path> books;
  std::vector<std::filesystem::path> world_files;
  std::vector<model::SeriesBookUpdate> updates;
  std::vector<model::SeriesWorldUpdate> worlds;
  std::vector<model::SeriesApparatusUpdate> apparatus;
};

inline RenamePlan make_rename_plan(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  RenamePlan plan;
  plan.registry = root / "home" / ".sorvel" / "series.json";
  model::Series series{"s-1", "Tides", {}, std::nullopt};
  for (const char* name : {"One", "Two", "Three"}) {
    model::Book book = book_from(book_text());
    book.id = std::string("book-") + name;
    book.metadata.title = name;
    book.metadata.series =
        model::SeriesMetadata{"Tides", static_cast<std::uint32_t>(plan.books.size() + 1), 3};
    auto created = create_project_folder(root / "shelf", name, book, false);
    EXPECT_TRUE(created.ok());
    plan.books.push_back(created->folder);
    series.books.push_back({created->folder.string(), static_cast<std::uint32_t>(plan.books.size()), {}, {}});
  }
  auto own = create_world_for_book(plan.books[0], "Tides World", "2026-01-02T03:04:05Z");
  EXPECT_TRUE(own.ok());
  const fs::path shared_folder = root / "shared-world";
  fs::create_directories(shared_folder / "book.bookproj");
  auto shared =
      create_world_for_book(shared_folder / "book.bookproj", "Shared Tides", "2026-01-02T03:04:05Z");
  EXPECT_TRUE(shared.ok());
  series.world_path = (shared_folder / "book.bookproj").string();
  EXPECT_TRUE(write_series_registry(plan.registry, {series}));
  plan.world_files = {plan.books[0] / "world.json", shared_folder / "book.bookproj" / "world.json"};

  for (const fs::path& project : plan.books) {
    model::Book now = load_project(project).value().book;
    model::Book renamed = now;
    renamed.metadata.series->name = "Tides of Salt";
    renamed.metadata.subtitle = std::string(120000, 's');  // large enough for several write steps
    plan.updates.push_back({project.string(), now, renamed});
  }
  for (const fs::path& world_file : plan.world_files) {
    model::World now = load_world_file(world_file).value().value();
    model::World renamed = now;
    renamed.description = "A Tides of Salt world";
    plan.worlds.push_back({world_file.string(), now, renamed});
  }
  model::ApparatusFile apparatus = load_apparatus_file(plan.books[0]);
  model::ApparatusFile changed = apparatus;
  changed.permissions_enabled = true;
  plan.apparatus.push_back({plan.books[0].string(), apparatus, changed});
  return plan;
}

}  // namespace sorvel::persistence::testing
