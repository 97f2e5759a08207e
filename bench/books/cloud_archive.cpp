// Packing the 21.7 MB book into a cloud snapshot and unpacking it with every check, beside
// Python's zipfile doing the same at the same deflate level (its start-up included), alternated
// in one run. A plain program with its own main.
#include "src/persistence/cloud/archive/cloud_archive.hpp"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/large_book.hpp"
#include "bench/side_by_side.hpp"
#include "src/persistence/projects/project_folders.hpp"

namespace fs = std::filesystem;
namespace ca = sorvel::persistence::cloud_archive;

// Times packing and unpacking of one generated book, each as a group of two contenders: the
// project's own archive code and a Python child process. One pack by each side runs before any
// timing, since the unpack group needs ours.zip, peer.zip and the project id from the manifest; a
// failure there ends the program with 1. The timed runs write to other names under the same
// temporary root, so those two inputs stay as they were.
int main() {
  std::string pattern = "/var/tmp/sorvel-bench-cloud-XXXXXX";
  // mkdtemp replaces the X's inside pattern's own buffer, so root can be taken from it only after
  // this call.
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  auto created =
      sorvel::persistence::create_project_folder(root / "shelf", "Large", sorvel::bench::large_book(), false);
  if (!created) return 1;
  const fs::path book = created->folder;
  // The unpacked size of the book's files. Both groups are given this number, so unpacking too is
  // measured against the book and not against its archive.
  std::size_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(book))
    if (entry.is_regular_file()) bytes += entry.file_size();

  const fs::path ours_zip = root / "ours.zip";
  const fs::path peer_zip = root / "peer.zip";
  auto packed = ca::write_cloud_archive(book, ours_zip);
  if (!packed) {
    std::fprintf(stderr, "%s\n", packed.error().detail.c_str());
    return 1;
  }
  const std::string id = packed->manifest.project_id;
  // The shell hands the double-quoted script over as one argument, newlines included. Callers
  // append source, destination and mode, unquoted, so the paths must hold no spaces.
  const std::string python =
      "python3 -c \"import zipfile,os,sys\n"
      "src,dst,mode=sys.argv[1:4]\n"
      "if mode=='pack':\n"
      " with zipfile.ZipFile(dst,'w',zipfile.ZIP_DEFLATED,compresslevel=6) as z:\n"
      "  for d,ds,fs in os.walk(src):\n"
      "   for f in sorted(fs): p=os.path.join(d,f); z.write(p,os.path.relpath(p,src))\n"
      "else:\n"
      " zipfile.ZipFile(src).extractall(dst)\" ";
  const std::string pack_peer = python + book.string() + " " + peer_zip.string() + " pack";
  if (std::system(pack_peer.c_str()) != 0) return 1;
  std::printf("snapshot %zu bytes, Python's %ju bytes\n", static_cast<std::size_t>(packed->size),
              static_cast<std::uintmax_t>(fs::file_size(peer_zip)));

  std::vector<sorvel::bench::Contender> pack = {
      {"cloud snapshot writer (ours, deflate 6)",
       [&] { return static_cast<std::size_t>(ca::write_cloud_archive(book, root / "p.zip").value().size); },
       [&] { fs::remove(root / "p.zip"); }},
      {"Python zipfile, deflate 6",
       [&] {
         // Answers the child's status, 0 on success, where our contender answers the archive's
         // size.
         return static_cast<std::size_t>(
             std::system((python + book.string() + " " + (root / "q.zip").string() + " pack").c_str()));
       },
       [&] { fs::remove(root / "q.zip"); }},
  };
  sorvel::bench::run_group("pack the book", pack, 7, bytes);

  // Each side unpacks the archive it packed itself, and ours also takes the project id saved from
  // that pack.
  std::vector<sorvel::bench::Contender> unpack = {
      {"checked cloud unpack (ours)",
       [&] { return ca::unpack_cloud_archive(ours_zip, root / "u", id).value().path.string().size(); },
       [&] { fs::remove_all(root / "u"); }},
      {"Python zipfile extractall",
       [&] {
         return static_cast<std::size_t>(
             std::system((python + peer_zip.string() + " " + (root / "v").string() + " unpack").c_str()));
       },
       [&] { fs::remove_all(root / "v"); }},
  };
  sorvel::bench::run_group("unpack the snapshot", unpack, 7, bytes);
  fs::remove_all(root);
  return 0;
}
