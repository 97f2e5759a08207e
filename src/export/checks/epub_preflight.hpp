// The EPUB preflight: reads a finished EPUB file and reports what a reading system or a
// retailer would reject, without changing the file. Every problem becomes a finding; the
// report is always produced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/feature/publishing/export_reports.hpp"
#include "model/style/export_settings.hpp"
#include "src/domain/layout/pictures/raster/image_dimensions.hpp"

namespace sorvel::archive {
struct XmlEvent;
}

namespace sorvel::exporting {

using model::PreflightFinding;
using model::PreflightReport;
using model::PreflightSeverity;

PreflightReport preflight_epub_file(const std::filesystem::path& path, model::EpubTarget target);

// {"ruleId","severity","message"[,"location"]} and {"retailer","ok","findings"}.
std::string write_preflight_finding(const PreflightFinding& finding);
std::string preflight_report_to_json(const PreflightReport& report);

using domain::image_dimensions;

// The value of the first attribute of a start tag whose qualified name is exactly this one
// (prefix included), unescaped; none when absent or when the value holds a reference to an
// entity other than the predefined ones. The tag must come from a reading that keeps
// attributes as written (`XmlOptions::attributes_as_written`).
std::optional<std::string> attribute_value(const archive::XmlEvent& tag, std::string_view qualified_name);

// The shape of a BCP 47 tag: a first subtag of 2-8 letters, then subtags of 1-8 letters or
// digits. Nothing is looked up in a registry.
bool looks_like_bcp47(std::string_view text);

// "%XX" escapes decoded; broken escapes kept; invalid UTF-8 replaced by U+FFFD.
std::string percent_decode(std::string_view text);

// A relative path joined to a directory inside the archive: "." and empty pieces dropped, ".."
// removes a piece (never climbing above the root), a leading "/" does not make it absolute.
std::string resolve_archive_path(std::string_view base, std::string_view relative);

}  // namespace sorvel::exporting
