// The archive layer of the preflight: the mimetype entry, the inventory of entries and the
// package document named by the container.
#include <algorithm>

#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "model/story/utf.hpp"
#include "src/archive/zip_entry_names.hpp"
#include "src/export/checks/preflight_stages.hpp"

namespace sorvel::exporting::preflight {
namespace {

constexpr std::string_view kBadName = "invalid Zip archive: ZIP entry name is not valid UTF-8";
constexpr std::string_view kContainer = "META-INF/container.xml";

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

void PreflightRun::add(std::string rule_id, PreflightSeverity severity, std::string message,
                       std::optional<std::string> location) {
  findings_.push_back({std::move(rule_id), severity, std::move(message), std::move(location)});
}

std::optional<std::string> PreflightRun::read_index(std::size_t index, std::string* partial) {
  if (index >= zip_.entries().size() || refused_.count(index)) return std::nullopt;
  // An entry that cannot be opened at all (encrypted, an unknown method) is passed over.
  if (!zip_.open_entry(index)) return std::nullopt;
  std::string bytes;
  auto read = zip_.read_in_chunks(index, [&bytes](std::string_view chunk) -> Result<void> {
    bytes.append(chunk);
    return {};
  });
  if (read) return bytes;
  if (partial) *partial = std::move(bytes);
  // A damaged entry (wrong checksum, broken stream, a size it does not keep) or one past the
  // caps: said once, so that a damaged EPUB is never reported ok; the stages pass it over.
  refused_.insert(index);
  const auto& entry = zip_.entries()[index];
  add("zip-entry-read", PreflightSeverity::error, "Cannot read ZIP entry: " + read.error(),
      entry.name_is_valid ? std::optional<std::string>(entry.name) : std::nullopt);
  return std::nullopt;
}

std::optional<std::string> PreflightRun::read_entry_bytes(std::string_view name) {
  auto index = archive::find_zip_entry(zip_, name);
  if (!index) return std::nullopt;
  return read_index(*index);
}

std::optional<std::string> PreflightRun::read_entry_text(std::string_view name) {
  auto bytes = read_entry_bytes(name);
  if (!bytes || !json::is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

Result<archive::ZipArchive> open_epub_archive(persistence::OpenFile file) {
  return archive::ZipArchive::from_open_file(std::move(file), preflight_limits());
}

void check_mimetype(PreflightRun& run) {
  const auto& entries = run.zip().entries();
  if (entries.empty()) {
    run.add("mimetype-first", PreflightSeverity::error, "Archive is empty");
    return;
  }
  if (!run.zip().open_entry(0)) {
    run.add("mimetype-first", PreflightSeverity::error, "Cannot read the first zip entry");
    return;
  }
  const auto& first = entries[0];
  if (!first.name_is_valid) {
    run.add("mimetype-first", PreflightSeverity::error,
            "Cannot decode the first ZIP entry name: " + std::string(kBadName));
    return;
  }
  // A read that fails (a wrong checksum, a stream broken part way) is judged by what it read.
  std::string content;
  if (auto whole = run.read_index(0, &content)) content = std::move(*whole);
  if (first.name != "mimetype") {
    run.add("mimetype-first", PreflightSeverity::error,
            "The first zip entry must be 'mimetype', found '" + first.name + "'", first.name);
    return;
  }
  if (first.method != 0)
    run.add("mimetype-stored", PreflightSeverity::error, "The 'mimetype' entry must be stored uncompressed",
            "mimetype");
  if (content != "application/epub+zip")
    run.add("mimetype-content", PreflightSeverity::error,
            "The 'mimetype' entry must contain exactly 'application/epub+zip', found '" +
                valid_utf8_or_replaced(content) + "'",
            "mimetype");
}

ArchiveInventory take_inventory(PreflightRun& run) {
  ArchiveInventory inventory;
  const auto& entries = run.zip().entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!run.zip().open_entry(i)) continue;
    const auto& entry = entries[i];
    if (!entry.name_is_valid) {
      run.add("zip-entry-name", PreflightSeverity::error,
              "Cannot decode ZIP entry name: " + std::string(kBadName));
      continue;
    }
    if (ends_with(entry.name, ".xhtml") || ends_with(entry.name, ".html")) {
      auto bytes = run.read_index(i);
      if (bytes && json::is_valid_utf8(*bytes))
        inventory.documents[entry.name] = std::move(*bytes);
      else
        run.add("xhtml-well-formed", PreflightSeverity::error, "Document is not valid UTF-8 text",
                entry.name);
    }
    inventory.names.insert(entry.name);
  }
  return inventory;
}

std::optional<std::string> find_package_document(PreflightRun& run, const ArchiveInventory& inventory) {
  const auto text = run.read_entry_text(kContainer);
  if (!text) {
    run.add("container-parse", PreflightSeverity::error, "META-INF/container.xml is missing from the archive",
            std::string(kContainer));
    return std::nullopt;
  }
  std::optional<std::string> full_path;
  (void)archive::read_xml_events(
      *text,
      [&](const archive::XmlEvent& event) {
        if (event.kind != archive::XmlEventKind::StartElement ||
            archive::local_name(event.name) != "rootfile")
          return archive::XmlNext::Continue;
        full_path = attribute_value(event, "full-path");
        return full_path ? archive::XmlNext::Stop : archive::XmlNext::Continue;
      },
      preflight_xml_options());
  if (!full_path) {
    run.add("container-parse", PreflightSeverity::error,
            "META-INF/container.xml is not well-formed or has no <rootfile full-path>",
            std::string(kContainer));
    return std::nullopt;
  }
  if (!inventory.names.count(*full_path)) {
    run.add("container-rootfile", PreflightSeverity::error,
            "container.xml points to '" + *full_path + "', which is not in the archive",
            std::string(kContainer));
    return std::nullopt;
  }
  return full_path;
}

archive::ZipLimits preflight_limits() {
  archive::ZipLimits limits;
  // Hardening beyond the checks: no real book comes near these counts and sizes, and they keep
  // a hostile file from filling memory. Each entry is also held to the size its directory
  // declares, so a ZIP bomb ends at that size; no ratio cap, which would refuse a genuine
  // repetitive document.
  limits.max_entries = 50'000;
  limits.max_entry_size = 256ull * 1024 * 1024;
  limits.max_total_size = 3072ull * 1024 * 1024;
  limits.max_ratio = 0;
  // The preflight only reads: a climbing, absolute or link name is harmless here, and the
  // stages still report on the rest of the book.
  limits.refuse_unsafe_entries = false;
  return limits;
}

std::string resolve_href(std::string_view base, std::string_view href) {
  return resolve_archive_path(base, percent_decode(href));
}

std::string directory_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

bool has_token(std::string_view list, std::string_view token) {
  std::size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() &&
           (list[at] == ' ' || list[at] == '\t' || list[at] == '\n' || list[at] == '\r' || list[at] == '\f'))
      ++at;
    std::size_t end = at;
    while (end < list.size() && !(list[end] == ' ' || list[end] == '\t' || list[end] == '\n' ||
                                  list[end] == '\r' || list[end] == '\f'))
      ++end;
    if (end > at && list.substr(at, end - at) == token) return true;
    at = end;
  }
  return false;
}

std::string valid_utf8_or_replaced(std::string_view bytes) {
  if (json::is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    }
    // The longest start of a valid sequence is one invalid sequence: one U+FFFD stands for it.
    std::size_t taken = 1;
    while (taken < length && i + taken < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i + taken]);
      if (b < (taken == 1 ? low : 0x80) || b > (taken == 1 ? high : 0xBF)) break;
      ++taken;
    }
    if (length > 0 && taken == length) {
      out.append(bytes.substr(i, length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += taken;
  }
  return out;
}

}  // namespace sorvel::exporting::preflight
