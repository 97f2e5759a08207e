// The check the print PDF and EPUB exports run before they write an edition that carries music:
// every playlist shown in the edition must be complete, and every link, QR code, group, artwork
// and listening cue must still lead somewhere. Errors stop the export; a lost chapter
// association is only a warning.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "src/export/checks/export_risk_finding.hpp"

namespace sorvel::exporting {

// Every finding for the edition of `target` ("print" judges each block by its print
// presentation, any other target by its ebook one), in the order the blocks and their parts
// come. The location of each is the playlist's or the cue's id.
std::vector<export_risk::PrintRiskFinding> playlist_and_cue_findings(const model::Book& book,
                                                                     const std::filesystem::path& project,
                                                                     std::string_view target);

// Nothing when the edition may be written; otherwise the sentence that ends the export: the
// version gate's text, or "Check your playlist before exporting:" and the first five errors.
std::optional<std::string> check_playlist_and_cue_references(const model::Book& book,
                                                             const std::filesystem::path& project,
                                                             std::string_view target);

}  // namespace sorvel::exporting
