/*
 * Turns the image records of a book into a list of new files and folders, and for staging writes
 * them out. plan_image_placement validates each record, reads the source bytes, compares them with
 * what stands at the target, and only then works out the missing folders; an error at any point
 * returns no plan and leaves the disk unchanged. stage_book_images runs the same planning for an
 * "assets" folder and carries the plan out itself, folders before files. The planned bytes are
 * held in memory, so a plan is as large as its new pictures.
 */
#include "src/import/assembly/image_placement.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;
namespace p = sorvel::persistence;

// The name is joined to both the source and the target folder, so it has to be one plain path
// component. "../cover.png" is refused for its slash, and ".." by name.
bool bad_file_name(const std::string& name) {
  return name.empty() || name == "." || name == ".." || name.find_first_of("/:\\") != std::string::npos;
}

}  // namespace

// Has three outcomes: an error, an empty optional for an absent file, and the bytes. An empty file
// gives an empty string, not an empty optional. lstat looks at the link itself, so a symbolic link
// is not taken for the file it points to.
Result<std::optional<std::string>> read_regular_file_if_present(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return make_error(p::os_error_text(errno));
  }
  if (!S_ISREG(info.st_mode))
    return make_error("Expected a regular manuscript image file: " + p::path_display_text(path));
  // Whole, at any size: the book file is read here too, and a book opens at whatever size it reached.
  auto bytes = p::read_whole_file(path, p::FileKind::Asset, p::Links::Refuse);
  if (!bytes) return std::move(bytes).take_error();
  return std::optional<std::string>(std::move(*bytes));
}

// Most faults end the planning at once, but absent source files are collected so that one message
// can name them all.
Result<ImagePlacementPlan> plan_image_placement(const fs::path& source_folder,
                                                const std::vector<model::ImageAsset>& images,
                                                const std::vector<model::ImageAsset>& existing_images,
                                                const fs::path& target_root,
                                                const p::TransactionOwners& owners,
                                                std::string target_folder) {
  while (!target_folder.empty() && target_folder.back() == '/') target_folder.pop_back();
  // A file standing where a folder of the target must be cannot be looked below ("Not a
  // directory"); the folder walk answers for it once every picture has been checked.
  const std::string file_in_the_way = p::os_error_text(ENOTDIR);
  auto target = p::resolve_transaction_path(owners, "book", target_folder);
  // The error is recognised by its text, so this relies on the resolver wording ENOTDIR as
  // os_error_text does.
  if (!target && target.error() != file_in_the_way) return std::move(target).take_error();
  const fs::path target_path = target ? *target : target_root / target_folder;

  struct stat info {};
  // An absent source folder is let through: a book without images needs none, and otherwise each
  // picture is reported below as missing by name.
  if (::lstat(source_folder.c_str(), &info) != 0) {
    if (errno != ENOENT) return make_error(p::os_error_text(errno));
  } else if (!S_ISDIR(info.st_mode)) {
    return make_error("The portable image folder must be a regular folder without symbolic links.");
  }

  ImagePlacementPlan plan;
  std::set<std::string> ids, names;
  std::vector<std::string> missing;
  for (const model::ImageAsset& image : images) {
    // insert gives false in `second` for an id seen earlier in this loop, so one test covers both
    // lookup and recording.
    if (image.id.empty() || !ids.insert(image.id).second)
      return make_error("The portable manuscript has missing or duplicate image identities.");
    // Full Unicode lower-casing: "Été.png" and "été.png" are one file where case is folded.
    if (bad_file_name(image.filename) || !names.insert(p::unicode_lower(image.filename)).second)
      return make_error("The portable manuscript has an invalid or duplicate image filename: " +
                        image.filename);
    auto bytes = read_regular_file_if_present(source_folder / image.filename);
    if (!bytes) return std::move(bytes).take_error();
    if (!*bytes) {
      missing.push_back(image.filename);
      continue;
    }
    // The same id with the same name and type may come again; whether it is the same picture is
    // decided by the bytes below.
    for (const auto& existing : existing_images)
      if (existing.id == image.id &&
          (existing.filename != image.filename || existing.mime_type != image.mime_type))
        return make_error(
            "Image " + image.filename +
            " has an identity already used by a different target image. No images were imported.");
    const std::string relative = target_folder + "/" + image.filename;
    auto target_file = p::resolve_transaction_path(owners, "book", relative);
    if (!target_file && target_file.error() != file_in_the_way) return std::move(target_file).take_error();
    // Under a file where a folder should be nothing can exist yet; the folder walk refuses it.
    auto present = !target_file ? Result<std::optional<std::string>>(std::optional<std::string>())
                                : read_regular_file_if_present(*target_file);
    if (!present) return std::move(present).take_error();
    // An absent target file is planned as new, an identical one needs no change, and a different
    // one stops the import. The bytes are moved only in the first case, because the second still
    // compares them.
    if (!*present)
      plan.files.push_back(p::FileChange{"book", relative, std::nullopt, std::move(**bytes)});
    else if (**present != **bytes)
      return make_error("Image " + image.filename +
                        " differs from an existing target image. No images were imported.");
  }
  if (!missing.empty()) {
    std::sort(missing.begin(), missing.end());
    std::string list;
    for (const auto& name : missing) list += (list.empty() ? "" : ", ") + name;
    return make_error("That folder's book references images it does not contain: " + list + ".");
  }
  // With nothing to write, no folder is planned and the target folders are not inspected.
  if (plan.files.empty()) return plan;

  // The folders missing on the way down from the owner root, found from the inside out.
  for (fs::path folder = target_path;
       folder != target_root && folder.has_parent_path() && folder != folder.parent_path();
       folder = folder.parent_path()) {
    // ENOTDIR means a parent is a file. For "assets/img" with a file named "assets", the inner
    // folder is first noted as missing, then the next step up meets the file and returns the
    // conflict.
    if (::lstat(folder.c_str(), &info) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) return make_error(p::os_error_text(errno));
      std::string relative = folder.lexically_relative(target_root).generic_string();
      if (!json::is_valid_utf8(relative)) return make_error("Image folder name is not valid Unicode");
      std::replace(relative.begin(), relative.end(), '\\', '/');
      plan.folders.push_back(p::DirectoryChange{"book", relative, false, true});
      continue;
    }
    // stat follows links, so a link to a folder is accepted on the target side, while a dangling
    // link or a file is a conflict.
    struct stat followed {};
    if (::stat(folder.c_str(), &followed) != 0 || !S_ISDIR(followed.st_mode))
      return make_error("The target image folder conflicts with an existing file.");
  }
  // The walk found "a/b" before "a"; creating them needs the parent first.
  std::reverse(plan.folders.begin(), plan.folders.end());
  return plan;
}

// A failure while writing returns at once and leaves the folders and files made so far.
Result<void> stage_book_images(const fs::path& source_folder, const model::Book& book,
                               const fs::path& destination_root) {
  std::error_code error;
  // canonical fails when the destination does not exist, so the caller has to create it
  // beforehand.
  const fs::path root = fs::canonical(destination_root, error);
  if (error) return make_error(p::os_error_text(error.value()));
  const p::TransactionOwners owners{{"book", root}};
  // No existing images are passed, so the identity comparison has nothing to check; files already
  // on disk are still compared by their bytes.
  auto plan = plan_image_placement(source_folder, book.assets, {}, root, owners, "assets");
  if (!plan) return std::move(plan).take_error();
  // mkdir makes one level at a time and depends on the outermost-first order of the plan.
  for (const auto& folder : plan->folders)
    if (::mkdir((root / folder.path).c_str(), 0755) != 0) return make_error(p::os_error_text(errno));
  // `after` can be dereferenced because the plan fills it with the picture's bytes for every file.
  for (const auto& file : plan->files)
    if (auto written = p::write_new_file_flushed(root / file.path, *file.after); !written)
      return std::move(written).take_error();
  return {};
}

}  // namespace sorvel::importers
