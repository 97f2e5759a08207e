// One EPUB 3 file for one retailer target, and the run that writes the file of every target the
// book asks for.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/export/common/certificate/provenance_certificate.hpp"
#include "src/export/epub/chapters/chapter_documents.hpp"
#include "src/export/epub/pictures/reworked_pictures.hpp"

namespace sorvel::exporting {

struct EpubPackageRequest {
  const model::Book* book = nullptr;
  std::filesystem::path project;
  std::filesystem::path output;
  model::EpubTarget target = model::EpubTarget::generic;
  bool arc = false;
  const ReviewCopyRecipient* recipient = nullptr;
  bool colophon = false;
  // The authorship certificate to mark on the copyright pages; only its address is read.
  const ExportCertificate* provenance_certificate = nullptr;
  // The pictures already reworked for another store of the same export, when there are several.
  domain::ReworkedPictures* reworked_pictures = nullptr;
};

using SectionFiles = std::vector<std::pair<std::string, std::string>>;  // section id, file name

// The EPUB bytes of one package, the book prepared and its notes numbered on a copy (without the
// project's apparatus, which only the export run adds); the time is the package's modification time.
Result<std::string> build_epub_package(const EpubPackageRequest& request);

// The package of the book as given (the export run has prepared it and numbered its notes),
// replacing the output file in one atomic write.
Result<SectionFiles> write_epub_package(const EpubPackageRequest& request);

struct EpubWritten {
  std::filesystem::path path;
  SectionFiles sections;
};

// Every target of the book (all four when it names none): one target writes `output` itself,
// several write "<stem>.epub" into a folder per target beside it. The book is prepared once, its
// apparatus sections (bibliography, index) added from the project, its notes numbered, before any
// folder is made. Holds the storage lock.
Result<std::vector<EpubWritten>> export_epub_for_targets(const model::Book& book,
                                                         const std::filesystem::path& project,
                                                         const std::filesystem::path& output, bool colophon,
                                                         const ReviewCopyRecipient* recipient);

// The fixed text of "META-INF/container.xml".
std::string container_xml();

const char* epub_target_name(model::EpubTarget target);

}  // namespace sorvel::exporting
