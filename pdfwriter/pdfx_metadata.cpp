#include "pdfwriter/pdfx_metadata.hpp"

#include <cstdio>
#include <random>

#include "pdfwriter/objects/object_writer.hpp"
#include "pdfwriter/objects/pdf_objects.hpp"

namespace sorvel::pdfwriter {

namespace {

std::string random_hex(std::mt19937_64& random) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%016llx%016llx", static_cast<unsigned long long>(random()),
                static_cast<unsigned long long>(random()));
  return buffer;
}

std::string format_time(std::time_t time, const char* format) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  char buffer[40];
  std::strftime(buffer, sizeof buffer, format, &utc);
  return buffer;
}

bool plain_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

void append_text_entry(std::string& out, const char* key, std::string_view text) {
  out += '/';
  out += key;
  out += ' ';
  append_pdf_object(out, plain_ascii(text) ? PdfString{std::string(text), false} : pdf_text_string(text));
}

// XML text: markup characters escaped, characters XML cannot carry dropped.
std::string xml_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
    }
  }
  return out;
}

std::string uuid(std::string_view hex) {
  std::string h(hex);
  return "uuid:" + h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) +
         "-" + h.substr(20, 12);
}

}  // namespace

SaveStamp make_save_stamp() {
  std::random_device device;
  std::mt19937_64 random((std::uint64_t{device()} << 32) ^ device());
  return SaveStamp{std::time(nullptr), random_hex(random), random_hex(random)};
}

std::string info_dictionary(const PdfDocumentInfo& info, const SaveStamp& stamp) {
  std::string out;
  append_text_entry(out, "Title", info.title);
  if (!info.author.empty()) append_text_entry(out, "Author", info.author);
  if (!info.creator.empty()) append_text_entry(out, "Creator", info.creator);
  if (!info.producer.empty()) append_text_entry(out, "Producer", info.producer);
  std::string date = format_time(stamp.time, "D:%Y%m%d%H%M%SZ");
  out += "/CreationDate(" + date + ")/ModDate(" + date + ")/Trapped/False";
  out += std::string("/GTS_PDFXVersion(") + pdfx_version + ")";
  return out;
}

std::string xmp_metadata(const PdfDocumentInfo& info, const SaveStamp& stamp) {
  std::string date = format_time(stamp.time, "%Y-%m-%dT%H:%M:%SZ");
  std::string x =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\"\n"
      " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
      " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"\n"
      " xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\">\n"
      "<dc:format>application/pdf</dc:format>\n";
  x += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xml_text(info.title) +
       "</rdf:li></rdf:Alt></dc:title>\n";
  if (!info.author.empty()) {
    x += "<dc:creator><rdf:Seq><rdf:li>" + xml_text(info.author) + "</rdf:li></rdf:Seq></dc:creator>\n";
  }
  x += "<xmp:CreateDate>" + date + "</xmp:CreateDate>\n<xmp:ModifyDate>" + date +
       "</xmp:ModifyDate>\n<xmp:MetadataDate>" + date + "</xmp:MetadataDate>\n";
  if (!info.creator.empty()) x += "<xmp:CreatorTool>" + xml_text(info.creator) + "</xmp:CreatorTool>\n";
  if (!info.producer.empty()) x += "<pdf:Producer>" + xml_text(info.producer) + "</pdf:Producer>\n";
  x += "<pdf:Trapped>False</pdf:Trapped>\n";
  x += "<xmpMM:DocumentID>" + uuid(stamp.document_id) + "</xmpMM:DocumentID>\n";
  x += "<xmpMM:InstanceID>" + uuid(stamp.instance_id) + "</xmpMM:InstanceID>\n";
  x += "<xmpMM:VersionID>1</xmpMM:VersionID>\n<xmpMM:RenditionClass>default</xmpMM:RenditionClass>\n";
  x += std::string("<pdfxid:GTS_PDFXVersion>") + pdfx_version + "</pdfxid:GTS_PDFXVersion>\n";
  x += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n";
  // Room for tools that edit the metadata in place.
  x += std::string(20, ' ') + "\n<?xpacket end=\"w\"?>";
  return x;
}

std::string output_intents(int profile_object) {
  return std::string("[<</Type/OutputIntent/S/GTS_PDFX/OutputCondition(") + output_condition +
         ")/OutputConditionIdentifier(" + output_condition + ")/RegistryName(http://www.color.org)/Info(" +
         output_condition + ")/DestOutputProfile " + reference(profile_object) + ">>]";
}

}  // namespace sorvel::pdfwriter
