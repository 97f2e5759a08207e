// The block proof on a saved project, with a stand-in renderer: the proof goes through the
// shared print renderer with the one-block copy of the book, and answers its bytes in Base64.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/book/book.hpp"
#include "src/commands/print/print_commands.hpp"
#include "src/commands/projects/project.hpp"
#include "src/domain/print_checks/metrics/page_metrics.hpp"
#include "src/persistence/projects/project_folders.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;

TEST(BlockProofTask, TypesetsTheOneBlockCopyThroughThePrintRenderer) {
  std::string pattern = (fs::temp_directory_path() / "sorvel-block-proof-XXXXXX").string();
  const fs::path root = fs::canonical(::mkdtemp(pattern.data()));
  auto book = model::deserialize_book(sample_book_text());
  ASSERT_TRUE(book);
  auto made = persistence::create_project_folder(root, "Proof", *book, false);
  ASSERT_TRUE(made);

  std::vector<model::Book> rendered;
  domain::set_print_renderer([&rendered](const model::Book& copy, const fs::path&) {
    rendered.push_back(copy);
    return Result<std::string>(std::string("%PDF-stand-in"));
  });
  auto proof = story_block_proof_task(made->folder.string(), "tp-title");
  domain::set_print_renderer(nullptr);
  ASSERT_TRUE(proof) << proof.error();
  EXPECT_EQ(*proof, "\"JVBERi1zdGFuZC1pbg==\"");
  ASSERT_EQ(rendered.size(), 1u);
  ASSERT_EQ(rendered[0].sections.size(), 1u);

  auto missing = story_block_proof_task(made->folder.string(), "TP-TITLE");
  EXPECT_EQ(missing.error(), "The selected block was not found in the saved manuscript.");
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::commands
