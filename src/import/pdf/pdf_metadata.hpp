// Bibliographic facts of a PDF found by scanning its raw bytes: the information dictionary's
// Title, Author, Subject and CreationDate strings (the last usable one of each, so an
// incremental update wins) and a DOI. Compressed object streams and XMP are not decoded.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/reading/reading.hpp"

namespace sorvel::importers {

inline constexpr std::size_t kPdfMetadataPrefix = 4'194'304;

enum class PdfStringForm { Literal, Hexadecimal };

// The file's first 4 MiB scanned; "That file could not be read." when it cannot be read.
Result<model::PdfSourceMetadata> read_pdf_metadata(const std::filesystem::path& path);

// Never fails; the caller hands over at most the file's first 4 MiB.
model::PdfSourceMetadata parse_pdf_metadata(std::string_view bytes);

// The cleaned text of the last usable string value of "/Key".
std::optional<std::string> find_pdf_string_value(std::string_view bytes, std::string_view key);

// Escapes resolved (literal strings only; octal digits stay digits), then UTF-16BE after its
// byte-order mark, else UTF-8 with invalid sequences replaced.
std::string decode_pdf_string(std::string_view raw, PdfStringForm form);

// White space and control characters collapsed to single spaces, cut at 600 characters,
// trimmed; none when nothing remains.
std::optional<std::string> clean_metadata_text(std::string_view text);

// The first "10.NNNN/suffix" in the first 600,000 bytes.
std::optional<std::string> scan_pdf_doi(std::string_view bytes);

}  // namespace sorvel::importers
