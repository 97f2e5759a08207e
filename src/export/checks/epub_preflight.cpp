/*
 * Opens an EPUB, passes it through a fixed row of checking stages and gathers their findings in
 * one report. A file that cannot be opened or read as a ZIP ends the run with a single "zip-open"
 * error. Otherwise the archive's inventory is taken early, because the later stages work from it,
 * and the stages that need the package document are left out when there is none. The rest writes
 * reports as JSON and offers the small parsers for attributes, language tags, escapes and archive
 * paths.
 */
#include "src/export/checks/epub_preflight.hpp"

#include <algorithm>

#include "json/text.hpp"
#include "json/utf8/digit_values.hpp"
#include "src/export/checks/preflight_stages.hpp"
#include "src/export/epub/epub_package.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::exporting {
namespace {

using preflight::PreflightRun;

// Warnings do not count, so a report that holds nothing else is still `ok`.
bool has_error(const std::vector<PreflightFinding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const PreflightFinding& f) { return f.severity == PreflightSeverity::error; });
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

PreflightReport preflight_epub_file(const std::filesystem::path& path, model::EpubTarget target) {
  PreflightReport report;
  report.retailer = epub_target_name(target);
  // Every return goes through here, so `ok` is always worked out from the final findings. It moves
  // the report out and must therefore be the last step.
  auto finish = [&report]() -> PreflightReport {
    report.ok = !has_error(report.findings);
    return std::move(report);
  };

  // The file must be a readable regular file; a folder or a locked file cannot be read.
  const auto limits = preflight::preflight_limits();
  auto opened = persistence::open_for_reading(path, persistence::Links::Follow, limits.max_archive_size);
  if (opened.problem != persistence::OpenProblem::None) {
    report.findings.push_back(
        {"zip-open",
         PreflightSeverity::error,
         "Cannot read EPUB file: " +
             persistence::open_problem_text(path, opened.problem, opened.error, persistence::FileKind::Asset),
         {}});
    return finish();
  }
  // Read now because the next line moves the file into the archive reader, while the retailer
  // rules need the size much later.
  const std::uint64_t file_size = opened.file.size();
  auto zip = preflight::open_epub_archive(std::move(opened.file));
  if (!zip) {
    report.findings.push_back(
        {"zip-open", PreflightSeverity::error, "File is not a readable ZIP archive: " + zip.error(), {}});
    return finish();
  }

  PreflightRun run(*zip, report.findings);
  preflight::check_mimetype(run);
  const preflight::ArchiveInventory inventory = preflight::take_inventory(run);
  std::optional<preflight::PackageDocument> package;
  // Without a package path, or when the document cannot be read, `package` stays empty. The
  // content and font stages still run then, so the author gets their findings as well.
  if (auto package_path = preflight::find_package_document(run, inventory)) {
    package = preflight::read_package_document(run, *package_path);
    if (package) preflight::check_package_document(run, *package, inventory);
  }
  preflight::check_content_documents(run, inventory);
  if (package) {
    preflight::check_accessibility(run, *package, inventory);
    preflight::check_retailer_rules(run, *package, inventory, file_size, target);
  }
  preflight::check_font_embedding(run, inventory);
  return finish();
}

std::string write_preflight_finding(const PreflightFinding& finding) {
  std::string out = "{\"ruleId\":";
  json::append_quoted(out, finding.rule_id);
  out += ",\"severity\":";
  out += finding.severity == PreflightSeverity::error ? "\"error\"" : "\"warning\"";
  out += ",\"message\":";
  json::append_quoted(out, finding.message);
  if (finding.location) {
    out += ",\"location\":";
    json::append_quoted(out, *finding.location);
  }
  return out + "}";
}

std::string preflight_report_to_json(const PreflightReport& report) {
  std::string out = "{\"retailer\":";
  json::append_quoted(out, report.retailer);
  out += report.ok ? ",\"ok\":true,\"findings\":[" : ",\"ok\":false,\"findings\":[";
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    if (i) out += ',';
    out += write_preflight_finding(report.findings[i]);
  }
  return out + "]}";
}

namespace {

// A reference other than the five predefined entities and character references, as written.
bool holds_other_reference(std::string_view written) {
  // Tests the text between each "&" and the next ";". "&amp;nbsp;" passes, since its only
  // reference is "amp", while "&nbsp;" does not. An "&" with no ";" after it takes the whole rest
  // as its name and so counts as another reference.
  for (std::size_t at = written.find('&'); at != std::string_view::npos; at = written.find('&', at + 1)) {
    const std::size_t end = written.find(';', at);
    const std::string_view name =
        written.substr(at + 1, end == std::string_view::npos ? written.npos : end - at - 1);
    if (!name.empty() && name[0] == '#') continue;
    if (name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos") return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> attribute_value(const archive::XmlEvent& tag, std::string_view qualified_name) {
  if (tag.attributes == nullptr) return std::nullopt;
  for (const auto& attribute : *tag.attributes) {
    if (attribute.name != qualified_name) continue;
    // The reader drops a reference to an entity no document declared (XHTML's &nbsp;); such
    // a value is not the one the author wrote.
    if (holds_other_reference(attribute.written)) return std::nullopt;
    return attribute.value;
  }
  return std::nullopt;
}

bool looks_like_bcp47(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t dash = text.find('-', start);
    const std::string_view piece =
        text.substr(start, dash == std::string_view::npos ? text.npos : dash - start);
    // The first piece needs two characters, later ones one. "en-US" passes as "en" and "US";
    // "x-demo" fails on its one-letter start, "en-" on the empty last piece and "en_US" on the
    // underscore.
    const std::size_t min = first ? 2 : 1;
    if (piece.size() < min || piece.size() > 8) return false;
    for (char c : piece)
      if (!(ascii_letter(c) || (!first && ascii_digit(c)))) return false;
    if (dash == std::string_view::npos) return true;
    start = dash + 1;
    first = false;
  }
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so "100%" and a final "%4" are kept as they are.
    if (text[i] == '%' && i + 2 < text.size() && json::hex_digit(text[i + 1]) >= 0 &&
        json::hex_digit(text[i + 2]) >= 0) {
      bytes += static_cast<char>(json::hex_digit(text[i + 1]) * 16 + json::hex_digit(text[i + 2]));
      // Skips the two digits, so the result is never decoded again: "%2541" becomes "%41", not
      // "A".
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  // Checked only after all escapes are decoded, because one character may be spread over several:
  // "%C3%A9" is valid only as a pair.
  return preflight::valid_utf8_or_replaced(bytes);
}

std::string resolve_archive_path(std::string_view base, std::string_view relative) {
  // The pieces are views into `base` and `relative`; nothing is copied until `out` is joined. With
  // the base "OEBPS/text", "../images/a.png" first removes "text" and gives "OEBPS/images/a.png".
  std::vector<std::string_view> pieces;
  auto each_piece = [](std::string_view text, auto&& visit) {
    std::size_t start = 0;
    while (true) {
      const std::size_t slash = text.find('/', start);
      visit(text.substr(start, slash == std::string_view::npos ? text.npos : slash - start));
      if (slash == std::string_view::npos) return;
      start = slash + 1;
    }
  };
  // The base is split but not tidied, so it has to come without a trailing slash: "OEBPS/" would
  // leave an empty piece and a double slash in the result.
  if (!base.empty()) each_piece(base, [&](std::string_view piece) { pieces.push_back(piece); });
  each_piece(relative, [&](std::string_view piece) {
    if (piece.empty() || piece == ".") return;
    if (piece == "..") {
      // At the root there is nothing left to remove, so with an empty base "../a" gives "a".
      if (!pieces.empty()) pieces.pop_back();
      return;
    }
    pieces.push_back(piece);
  });
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += '/';
    out += pieces[i];
  }
  return out;
}

}  // namespace sorvel::exporting
