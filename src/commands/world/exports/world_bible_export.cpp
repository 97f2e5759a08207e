/*
 * Lays a built series bible out as Markdown and commits it with its pictures as one file
 * transaction in the chosen folder. The command handler unpacks the arguments and calls
 * export_bible_markdown, which compares the saved World's bible with the one sent, builds the text
 * and collects the illustrations. write_bible_export then checks the output path, settles an
 * interrupted earlier export, verifies the picture bytes and commits. Both functions take the
 * storage lock, and the first still holds its guard while it calls the second.
 */
#include "src/commands/world/exports/world_bible_export.hpp"

#include <sys/stat.h>

#include <map>

#include "json/text.hpp"
#include "model/series/document_copies.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/common/branch_notices.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_hash.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/export_outputs.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/world/bible_markdown/bible_markdown_text.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

constexpr const char* kOutputOwner = "output";
constexpr std::string_view kAssetsFolder = "bible-assets";
// The extension counts its dot, so size 3 means a dot and two letters: "notes.md" and "notes.MD"
// pass, "notes.markdown" does not. A file named just ".md" has no extension for std::filesystem
// and is refused too.
bool markdown_extension(const fs::path& path) {
  const std::string extension = path.extension().string();
  return extension.size() == 3 && (extension[1] == 'm' || extension[1] == 'M') &&
         (extension[2] == 'd' || extension[2] == 'D');
}

// The content hash of a file already at `path`, at any size (it is only pinned for the commit):
// none when nothing is there; refused for a folder or link.
Result<std::optional<std::string>> existing_output_hash(const fs::path& path) {
  auto metadata = p::link_metadata(path);
  if (!metadata) return std::move(metadata).take_error();
  // Nothing at the path is a success holding an empty optional, which callers must tell apart from
  // a failed look.
  if (!metadata->has_value()) return std::optional<std::string>();
  if (!S_ISREG((*metadata)->st_mode)) {
    return make_error("The Bible output must be a regular file, not a folder or link.");
  }
  auto hash = p::content_hash_of_file(path);
  if (!hash) return std::move(hash).take_error();
  return std::optional<std::string>(std::move(*hash));
}

app::Answer world_export_bible(app::Call& call) {
  const auto world_file = path_arg(call, "worldFile");
  const auto expected = call.arg<model::SeriesBible>("expected");
  const auto output = path_arg(call, "path");
  const auto title = call.arg<std::string>("title");
  const auto horizon_line = call.arg<std::string>("horizonLine");
  if (auto written = export_bible_markdown(world_file, expected, output, title, horizon_line); !written) {
    return std::move(written).take_error();
  }
  return app::null_answer();
}

}  // namespace

Result<void> export_bible_markdown(const fs::path& world_file, const model::SeriesBible& expected,
                                   const fs::path& output, const std::string& title,
                                   const std::string& horizon_line) {
  // Held until the return, so the bible compared below and the files written from it belong to one
  // locked stretch.
  auto guard = p::storage_lock();
  if (auto gate = p::ensure_output_outside_pending_recovery(world_file); !gate)
    return std::move(gate).take_error();
  // Only the branch's book is used here: for the label the pictures are compared with and for the
  // notice added to the text. Without a branch the label stays empty and the text goes out as laid
  // out.
  auto branch = p::load_world_for_write(world_file);
  if (!branch) return std::move(branch).take_error();
  auto world = p::load_world_file(world_file);
  if (!world) return std::move(world).take_error();
  if (!world->has_value()) return make_error("The World is missing.");
  const auto& saved = (*world)->bible;
  // The Markdown is built from `expected`, so this comparison is what ties the output to the saved
  // World. A World with no bible at all is refused in the same words as one whose bible differs.
  if (!saved || !model::series_bible_eq(*saved, expected))
    return make_error("The Bible changed. Review it before exporting.");
  // An absent or empty horizon label counts as a bible not yet built. The check also has to come
  // before the label is dereferenced for the opening lines.
  if (!expected.horizon_label || expected.horizon_label->empty()) {
    return make_error("Build the Bible before exporting it.");
  }
  if (!markdown_extension(output)) return make_error("Choose a Markdown (.md) file for the Bible.");

  const std::optional<std::string> label =
      branch->has_value() ? exporting::branch_identity_label((*branch)->book) : std::nullopt;
  std::vector<std::string> lines = {"# " + p::markdown_inline_text(title), "",
                                    p::markdown_block_text(horizon_line + ": " + *expected.horizon_label),
                                    ""};
  std::vector<model::BibleIllustration> illustrations;
  for (const auto& section : expected.sections) {
    const std::string body = p::markdown_block_text(section.body);
    // Emptiness is judged on the converted body. A section with neither text nor picture leaves no
    // heading behind, while one with only a picture keeps its heading above an empty line.
    if (body.empty() && !section.illustration) continue;
    lines.push_back("## " + p::markdown_inline_text(section.title));
    lines.emplace_back();
    lines.push_back(body);
    lines.emplace_back();
    if (const auto& picture = section.illustration) {
      // A picture must carry the label of the World's present branch. With no branch `label` is
      // empty, so a picture that names one is refused.
      if (picture->branch_label != label) {
        return make_error(
            "The Bible picture belongs to a different branch. Rebuild the Bible before exporting.");
      }
      // This path must stay the same as the relative path write_bible_export gives the picture
      // file, built there from kAssetsFolder; changing one alone breaks the link.
      lines.push_back("![" + p::markdown_inline_text(picture->alt) + "](bible-assets/" + picture->sha256 +
                      ".png)");
      lines.emplace_back();
      illustrations.push_back(*picture);
    }
  }
  std::string text;
  // Newlines go between entries, not after them. The last entry is always empty, so the text still
  // ends in one newline: "# T", "", "H: L", "" becomes "# T\n\nH: L\n".
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  if (branch->has_value()) text = exporting::markdown_branch_notice((*branch)->book, std::move(text));
  return write_bible_export(output, text, illustrations);
}

Result<void> write_bible_export(const fs::path& output, const std::string& markdown,
                                const std::vector<model::BibleIllustration>& illustrations) {
  auto guard = p::storage_lock();
  if (auto gate = p::check_export_output(output); !gate) return std::move(gate).take_error();
  const auto parent = p::parent_of(output);
  // A bare file name would be written wherever the program happens to run: never the author's choice.
  if (!parent || parent->empty()) return make_error("Choose a folder for the Bible.");
  // The resolved folder is the one root of the transaction; the changes below name their files
  // relative to it.
  auto folder = p::canonical_path(*parent);
  if (!folder) return std::move(folder).take_error();
  const std::string file_name = p::last_component(output);
  if (file_name.empty() || !json::is_valid_utf8(file_name))
    return make_error("Choose a valid Bible filename.");

  const p::TransactionOwners owners = {{kOutputOwner, *folder}};
  // The journal's name comes from a hash of the file name, so a later export to the same name in
  // this folder finds what an interrupted one left, while another name gets a journal of its own.
  const fs::path transaction = *folder / (".sorvel-bible-export-" + p::content_hash_hex(file_name));
  // Recovery may change files in the folder, so it has to run before any of them is hashed;
  // otherwise the states pinned below could be out of date.
  if (auto recovered = p::recover_file_transaction(transaction, owners); !recovered) {
    return std::move(recovered).take_error();
  }
  auto target = p::resolve_transaction_path(owners, kOutputOwner, file_name);
  if (!target) return std::move(target).take_error();

  // Keyed by path, so a picture shown in two sections becomes one entry and one file change.
  std::map<std::string, std::string> pictures;  // relative path -> PNG bytes
  for (const auto& illustration : illustrations) {
    auto bytes = exporting::base64_decode(illustration.png_base64);
    if (!bytes) return make_error("The Bible picture is damaged.");
    // The hash is also the file's name, so this check keeps name and contents in step. It runs for
    // every picture before anything is committed.
    if (p::content_hash_hex(*bytes) != illustration.sha256) {
      return make_error("The Bible picture changed after capture.");
    }
    pictures.emplace(std::string(kAssetsFolder) + "/" + illustration.sha256 + ".png", std::move(*bytes));
  }

  auto previous = existing_output_hash(*target);
  if (!previous) return std::move(previous).take_error();
  // The pictures go down before the Markdown that names them (the changes are applied in turn):
  // a reader who opens the Markdown as soon as it stands finds every picture it names.
  std::vector<p::FileChange> files;
  // The picture folder first: a file in its place is named as such, not as a failed look inside it.
  std::vector<p::DirectoryChange> directories;
  // A bible without pictures neither looks at the picture folder nor creates it.
  if (!illustrations.empty()) {
    auto assets = p::resolve_transaction_path(owners, kOutputOwner, std::string(kAssetsFolder));
    if (!assets) return std::move(assets).take_error();
    auto metadata = p::link_metadata(*assets);
    if (!metadata) return std::move(metadata).take_error();
    if (!metadata->has_value()) {
      directories.push_back({kOutputOwner, std::string(kAssetsFolder), false, true});
    } else if (!S_ISDIR((*metadata)->st_mode)) {
      return make_error("The Bible picture folder is not a regular folder.");
    }
  }
  for (auto& [relative, bytes] : pictures) {
    auto path = p::resolve_transaction_path(owners, kOutputOwner, relative);
    if (!path) return std::move(path).take_error();
    if (auto gate = p::check_export_output(*path); !gate) return std::move(gate).take_error();
    // Three cases: no file yet, so the picture is queued with no previous state; a file with the
    // same hash, which is left as it stands; or a file with other contents, which refuses the
    // whole export instead of being replaced.
    auto stored = existing_output_hash(*path);
    if (!stored) return std::move(stored).take_error();
    if (!stored->has_value()) {
      files.push_back({kOutputOwner, relative, std::nullopt, std::move(bytes)});
    } else if (**stored != p::content_hash_hex(bytes)) {
      return make_error(
          "A captured Bible picture conflicts with an existing output file. Choose another output folder.");
    }
  }
  // Unlike a picture, an existing Markdown file is replaced: its hash, or none for a new file,
  // goes along as the previous state.
  files.push_back({kOutputOwner, file_name, *previous, markdown});
  return p::commit_file_transaction(transaction, owners, files, directories);
}

void register_world_bible_export_commands(app::AppContext& app) {
  app::register_command(app, "world_export_bible", world_export_bible);
}

}  // namespace sorvel::commands
