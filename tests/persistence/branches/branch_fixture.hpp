// A book with its own World on a shelf, and the branch operations as the commands call them.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <string_view>

#include "src/persistence/branches/lifecycle/branch_creation.hpp"
#include "src/persistence/branches/branch_owners.hpp"
#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence::testing {

inline const std::string kWorldText =
    R"({"id":"world-1","name":"Marches","createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z",)"
    R"("schemaVersion":12,"changeReviews":[],"assistanceDecisions":[],"knowledge":{"propositions":[],)"
    R"("records":[],"decisions":[{"id":"d","findingId":"f","reason":"r"}],"facts":[]},)"
    R"("entities":[{"id":"e1","kind":"person","name":"Ada","bookId":"book-1","sharedBlockId":"s"}]})";

// Edits a JSON file in place through a function of its parsed value.
template <class Edit>
void edit_json(const std::filesystem::path& path, Edit edit) {
  auto value = json::parse(read_text(path));
  ASSERT_TRUE(value.ok()) << path;
  edit(*value);
  write_text(path, json::write_pretty(*value));
}

// From the named storage step on, until the guard ends, no new file descriptor can be opened:
// a folder rename still works, but a folder sync after it cannot open the folder. Shows what a
// failure after the publishing rename is answered with.
class DescriptorsRunOutAt {
 public:
  explicit DescriptorsRunOutAt(const char* step) {
    step_ = step;
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    set_storage_step_hook(&hook);
  }
  ~DescriptorsRunOutAt() {
    set_storage_step_hook(nullptr);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  DescriptorsRunOutAt(const DescriptorsRunOutAt&) = delete;
  DescriptorsRunOutAt& operator=(const DescriptorsRunOutAt&) = delete;

 private:
  static void hook(const char* step) {
    if (std::string_view(step) != step_) return;
    rlimit none = saved_;
    none.rlim_cur = 0;  // descriptors already open keep working; closing one frees nothing
    ::setrlimit(RLIMIT_NOFILE, &none);
  }
  static inline const char* step_ = nullptr;
  static inline rlimit saved_{};
};

class BranchTest : public ProjectTest {
 protected:
  std::filesystem::path registry() const { return root() / "home/.sorvel/series.json"; }

  std::filesystem::path make_book(const std::string& name = "Winter", const std::string& text = book_text()) {
    auto folder = make_project(name, text);
    write_text(folder / "world.json", kWorldText);
    return folder;
  }

  Result<model::CreatedBranch> branch(const std::filesystem::path& book, const std::string& name = "Dark ending") {
    auto source = resolve_branch_owners(book.string(), registry());
    if (!source) return std::move(source).take_error();
    auto storage = branch_storage_dir(source->project_path, true);
    if (!storage) return std::move(storage).take_error();
    return create_branch({source->project_path, source->world_file, *storage, name, source->book_sha256,
                          source->world_sha256, source->series_id});
  }

  model::CreatedBranch branch_ok(const std::filesystem::path& book, const std::string& name = "Dark ending") {
    auto created = branch(book, name);
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error());
    return created.ok() ? *created : model::CreatedBranch{};
  }
};

}  // namespace sorvel::persistence::testing
