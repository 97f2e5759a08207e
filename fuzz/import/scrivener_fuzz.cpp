// libFuzzer target for the Scrivener reader: the input is a project's binder (.scrivx), read with
// two documents of RTF beside it, as a manuscript and as World sources.
#include "fuzz/import/import_fuzz.hpp"
#include "src/import/scrivener/scrivener_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvel::importers;
  namespace fs = std::filesystem;
  static const fs::path project = [] {
    const fs::path folder = sorvel::fuzzing::fuzz_folder() / "Novel.scriv";
    for (const char* id : {"A", "B"}) {
      fs::create_directories(folder / "Files" / "Data" / id);
      std::ofstream(folder / "Files" / "Data" / id / "content.rtf") << "{\\rtf1 Words of " << id << ".\\par}";
    }
    return folder;
  }();
  std::ofstream(project / "Novel.scrivx", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  (void)read_scrivener_manuscript(project, sorvel::fuzzing::clean_stage(), nullptr);
  (void)read_scrivener_world_sources(project);
  return 0;
}
