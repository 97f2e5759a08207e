// What makes the file PDF/X-4: the XMP metadata with the version and identifiers, the
// information dictionary that agrees with it, and the output intent with its ICC profile.
#pragma once

#include <ctime>
#include <string>

#include "pdfwriter/pdf_document.hpp"

namespace sorvel::pdfwriter {

inline constexpr const char* pdfx_version = "PDF/X-4";
inline constexpr const char* output_condition = "sRGB IEC61966-2.1";

struct SaveStamp {
  std::time_t time = 0;
  std::string document_id;  // 32 hex digits
  std::string instance_id;  // 32 hex digits
};

SaveStamp make_save_stamp();
// The body of the information dictionary (between "<<" and ">>").
std::string info_dictionary(const PdfDocumentInfo& info, const SaveStamp& stamp);
std::string xmp_metadata(const PdfDocumentInfo& info, const SaveStamp& stamp);
// The OutputIntents array of the catalog, pointing at the profile stream.
std::string output_intents(int profile_object);

}  // namespace sorvel::pdfwriter
