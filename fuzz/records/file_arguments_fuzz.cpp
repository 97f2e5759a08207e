// libFuzzer target for the argument readers of the file commands: the arguments object is read as
// the handlers read it (a JSON string under each path key, the NUL refusal where it enters, the
// last component of a name), and each path is then given to the file layer inside a sandbox that
// holds a book, an asset, a FIFO, a link out and a linked folder. Checked: a text with a NUL byte
// is refused by every entry point and every layer call with the same sentence; a name never keeps
// a separator or a dot component; a read stays within its cap and never waits on the FIFO (the
// run's -timeout catches a hang); nothing crashes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "json/record.hpp"
#include "json/text.hpp"
#include "json/value.hpp"
#include "src/commands/desktop/path_text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace {

namespace fs = std::filesystem;
namespace p = sorvel::persistence;

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "file arguments: %s: %s\n", what, p::path_display_text(text).c_str());
  std::abort();
}

void write(const fs::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// A project-like folder of hostile entries, made once per process.
const fs::path& sandbox() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "sorvel-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path made = pattern;
    fs::create_directories(made / "Book.bookproj/assets");
    fs::create_directories(made / "outside");
    write(made / "Book.bookproj/book.json", "{}");
    write(made / "Book.bookproj/assets/a.png", "picture");
    write(made / "outside/secret.ttf", "secret");
    ::mkfifo((made / "Book.bookproj/assets/pipe.png").c_str(), 0600);
    fs::create_symlink(made / "outside/secret.ttf", made / "Book.bookproj/assets/link.png");
    fs::create_directory_symlink(made / "outside", made / "Book.bookproj/fonts");
    return made;
  }();
  return root;
}

bool leaves_the_sandbox(const std::string& text) {
  for (const auto& part : fs::path(text)) {
    if (part == "..") return true;
  }
  return false;
}

void check_path_argument(const std::string& text) {
  const bool nul = p::holds_nul(text);
  const auto entered = p::refuse_nul("path", text);
  if (entered.ok() == nul) fail("the NUL refusal at entry disagrees with the text", text);
  if (nul && entered.error() != p::nul_refusal_text("path", text)) fail("unexpected NUL sentence", text);

  if (auto name = sorvel::commands::last_path_component(text)) {
    if (name->empty() || *name == "." || *name == ".." || name->find('/') != std::string::npos ||
        name->find('\\') != std::string::npos)
      fail("a name that is not one component", *name);
  }

  // Inside the sandbox only: an absolute text is taken as relative, ".." is not followed out.
  std::string relative = text;
  while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  if (leaves_the_sandbox(relative)) return;
  const fs::path path = sandbox() / "Book.bookproj" / relative;
  const std::string refusal = p::nul_refusal_text("path", path.native());

  for (const p::Links links : {p::Links::Refuse, p::Links::Follow}) {
    auto read = p::read_file(path, p::FileKind::Text, links);
    if (nul && (read.ok() || read.error() != refusal)) fail("a read took a path with a NUL byte", text);
    if (read.ok() && read->size() > p::size_cap(p::FileKind::Text)) fail("a read beyond its cap", text);
    if (read.ok() && links == p::Links::Refuse && *read == "secret") fail("a read followed a link out", text);
  }
  auto listed = p::list_folder(path);
  if (nul && listed.ok()) fail("a walk took a path with a NUL byte", text);
  if (listed.ok()) {
    for (const p::FolderEntry& entry : *listed) {
      if (entry.name == "secret.ttf") fail("a walk followed a link out", text);
    }
  }
  if (nul && p::link_metadata(path).ok()) fail("metadata of a path with a NUL byte", text);
  if (nul && p::canonical_path(path).ok()) fail("the canonical form of a path with a NUL byte", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The arguments object of a file command; anything else is taken as one raw path.
  auto parsed = sorvel::json::parse(bytes);
  if (!parsed.ok() || !parsed->is_object()) {
    check_path_argument(bytes);
    return 0;
  }
  for (const char* key : {"path", "projectPath", "sourcePath", "filename", "folderPath", "parentDir", "name",
                          "newName", "oldPath", "newPath"}) {
    const sorvel::json::Value* value = parsed->find(key);
    if (value == nullptr) continue;
    auto text = sorvel::json::read_value<std::string>(*value);
    if (text.ok()) check_path_argument(*text);
  }
  return 0;
}
