// Where the pictures of an import go: every record checked (ids, file names that cannot climb
// out or collide, also in letter case), every file present, no existing picture replaced, and
// the folders on the way planned outermost first. The plan joins the import's journalled
// transaction; staging folders, which no transaction protects, get it carried out at once.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/transactions/transaction_journal.hpp"

namespace sorvel::importers {

struct ImagePlacementPlan {
  std::vector<persistence::FileChange> files;         // new picture files, in the order of the images
  std::vector<persistence::DirectoryChange> folders;  // folders to create, outermost first
};

// Reads the files of `images` from `source_folder` and plans them into `target_folder` (relative
// to the owner "book", "/"-separated). Writes nothing.
Result<ImagePlacementPlan> plan_image_placement(const std::filesystem::path& source_folder,
                                                const std::vector<model::ImageAsset>& images,
                                                const std::vector<model::ImageAsset>& existing_images,
                                                const std::filesystem::path& target_root,
                                                const persistence::TransactionOwners& owners,
                                                std::string target_folder);

// Copies the pictures of `book.assets` from `source_folder` into `<destination_root>/assets`. A
// file already there with the same bytes is left alone; one with other bytes is refused.
Result<void> stage_book_images(const std::filesystem::path& source_folder, const model::Book& book,
                               const std::filesystem::path& destination_root);

// The bytes of a plain file; nothing when it is absent. A folder or a link is refused with
// "Expected a regular manuscript image file: PATH". Read whole, at any size.
Result<std::optional<std::string>> read_regular_file_if_present(const std::filesystem::path& path);

}  // namespace sorvel::importers
