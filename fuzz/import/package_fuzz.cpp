// libFuzzer target for the package readers: the input as a ZIP archive (every entry read under
// small caps) and as an XML document (every event turned into text).
#include <cstdint>
#include <string>

#include "src/archive/xml_events.hpp"
#include "src/archive/zip_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvel::archive;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ZipLimits limits;
  limits.max_entry_size = 4 * 1024 * 1024;
  limits.max_total_size = 16 * 1024 * 1024;
  if (auto archive = ZipArchive::from_bytes(bytes, limits)) {
    for (std::size_t i = 0; i < archive->entries().size() && i < 64; ++i) {
      (void)archive->read(i);
      if (archive->entries()[i].name_is_valid) (void)archive->find(archive->entries()[i].name);
    }
  }
  std::string text;
  (void)read_xml_events(bytes, [&](const XmlEvent& event) {
    if (auto piece = xml_text_to_string(event)) text += *piece;
    if (event.kind == XmlEventKind::StartElement) (void)attribute_by_local_name(event, "val");
    return XmlNext::Continue;
  });
  return 0;
}
