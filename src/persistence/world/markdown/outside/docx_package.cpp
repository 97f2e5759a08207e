/*
 * Turns the ZIP bytes of a Word package into a map from part name to contents, stopping with an
 * error at the first broken rule and noting milder findings in the shared report. Each entry goes
 * through the same steps in directory order: name and link test, size test, unpacking, then the
 * XML and picture checks on its bytes. Relationships and notes are compared once the loop has
 * ended, because they reach across parts and a package may store its parts in any order. The later
 * XML passes run the reader without the strict options, so they rely on check_xml_part having
 * passed the same bytes.
 */
#include "src/persistence/world/markdown/outside/docx_package.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include "json/text.hpp"
#include "src/archive/xml_events.hpp"
#include "src/archive/zip_reader.hpp"
#include "src/domain/world_steps/xml_attributes.hpp"
#include "src/import/formats/package_helpers.hpp"

namespace sorvel::persistence {
namespace {

// The entry, event and depth limits are also spelled out in the error sentences, so a changed
// number needs a changed sentence.
constexpr std::size_t kEntryLimit = 1'000;
constexpr std::uint64_t kXmlPartLimit = 8'388'608;
constexpr std::uint64_t kPartLimit = 16'777'216;
constexpr std::uint64_t kPackageLimit = 134'217'728;
constexpr std::uint64_t kEventLimit = 1'000'000;
constexpr std::uint32_t kDepthLimit = 64;
constexpr std::uint32_t kMediaSideLimit = 8'192;
// Needed beside the side limit: 8,192 by 8,192 would be 67,108,864 pixels. At full width, 1,953
// rows (15,998,976 pixels) still pass and 1,954 do not.
constexpr std::uint64_t kMediaPixelLimit = 16'000'000;

const char* const kSizeMessage = "DOCX exceeds an expanded package size limit.";
const char* const kTooManyEntries = "DOCX exceeds 1,000 package entries.";
const char* const kUnsafeEntry = "DOCX contains an unsafe, duplicate or symbolic-link package entry.";

bool is_xml_part(std::string_view name) { return name.ends_with(".xml") || name.ends_with(".rels"); }

// Only these parts are searched for elements that the import simplifies or refuses; other XML
// parts just have to be well formed.
bool is_text_part(std::string_view name) {
  return name == "word/document.xml" || name == "word/footnotes.xml" || name == "word/endnotes.xml";
}

// A blocking feature puts its category in the report's blocked list, which makes map_docx_document
// return without any text. The others are only counted, once per element met.
struct Feature {
  const char* category;
  bool blocks;
};

// The category of an element of a text part, by its name.
std::optional<Feature> feature_of(std::string_view qualified) {
  // The table is keyed by names without prefix, so "w:drawing" is found as "drawing". Tracked
  // changes are compared further down with their "w:" prefix included.
  const std::string_view local = archive::local_name(qualified);
  // Bold and italic are not listed: the Markdown keeps them.
  static const std::map<std::string_view, const char*> kSimplified = {
      {"u", "formatting"},         {"sz", "formatting"},     {"color", "formatting"},
      {"rFonts", "formatting"},    {"strike", "formatting"}, {"smallCaps", "formatting"},
      {"vertAlign", "formatting"}, {"ilvl", "structure"},    {"vMerge", "structure"},
      {"gridSpan", "structure"},   {"pict", "placement"},    {"drawing", "placement"},
      {"fldSimple", "fields"},     {"instrText", "fields"},  {"hyperlink", "links"}};
  if (const auto hit = kSimplified.find(local); hit != kSimplified.end()) return Feature{hit->second, false};
  if (qualified == "w:ins" || qualified == "w:del" || qualified == "w:moveFrom" || qualified == "w:moveTo")
    return Feature{"trackedChanges", true};
  if (local == "object" || local == "altChunk" || local == "txbxContent")
    return Feature{"embeddedContent", true};
  return std::nullopt;
}

// Takes the reference without its "&" and ";", so "&#x41;" arrives as "#x41": base 16, then 4,
// then 4 * 16 + 1 = 65, which is accepted. A bare "#" or "#x" has no digits and is refused.
bool accepted_reference(std::string_view name) {
  if (name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot") return true;
  if (!name.starts_with("#") || name.size() < 2) return false;
  std::string_view digits = name.substr(1);
  int base = 10;
  if (digits.starts_with("x")) {
    digits.remove_prefix(1);
    base = 16;
  }
  if (digits.empty()) return false;
  // Capped after each digit at 0x110000, so the next step gives at most 0x110000 * 16 + 15 =
  // 17,825,807. That fits 32 bits however many digits follow, and a huge number cannot wrap round
  // into the accepted range.
  std::uint32_t value = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    if (digit < 0) return false;
    // Leading zeros are allowed in any number; a value past the last character stays past it.
    value = std::min<std::uint32_t>(
        value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit), 0x110000);
  }
  // The characters XML 1.0 permits: tab, line feed and carriage return are the only ones below
  // 0x20, and the surrogates 0xD800 to 0xDFFF as well as 0xFFFE and 0xFFFF are left out.
  return value == 9 || value == 10 || value == 13 || (value >= 0x20 && value <= 0xD7FF) ||
         (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
}

// The byte at which the reader's "line L, column C: ..." points: lines end at a line feed, a
// carriage return or both, and columns count characters from 1.
std::optional<std::size_t> error_offset(std::string_view xml, std::string_view error) {
  unsigned long line = 0, column = 0;
  // sscanf needs a terminated string, which a view does not promise, hence the short copy. Column
  // 0 is turned away because the count starts at 1 and could never reach it.
  if (std::sscanf(std::string(error.substr(0, 64)).c_str(), "line %lu, column %lu:", &line, &column) != 2 ||
      column == 0)
    return std::nullopt;
  unsigned long at_line = 1, at_column = 1;
  for (std::size_t i = 0;;) {
    if (at_line == line && at_column == column) return i;
    if (i >= xml.size()) return std::nullopt;
    // One round consumes one whole character: the UTF-8 continuation bytes after the first byte
    // are skipped with it, so "é" moves the column by one and the offset by two.
    const char c = xml[i++];
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i < xml.size() && xml[i] == '\n') ++i;
      ++at_line;
      at_column = 1;
      continue;
    }
    while (i < xml.size() && (static_cast<unsigned char>(xml[i]) & 0xC0) == 0x80) ++i;
    ++at_column;
  }
}

// Stops the scans for references and also the scan over an element's name in in_attributes. "&" is
// included so that a reference never runs into the next one.
bool ends_a_reference(char c) {
  return c == '<' || c == '>' || c == '&' || c == ';' || c == '"' || c == '\'' || c == ' ' || c == '\t' ||
         c == '\r' || c == '\n';
}

// Whether the byte at `at` lies in a character reference "&#...;", which the reader refuses by
// itself when it names no character ("&#0;") or is written another way ("&#X41;").
bool in_character_reference(std::string_view xml, std::size_t at) {
  // error_offset can return the size of the input, where there is no byte to look at.
  if (at >= xml.size()) return false;
  std::size_t amp = at;
  while (amp > 0 && xml[amp] != '&' && !ends_a_reference(xml[amp - 1])) --amp;
  // "&" itself ends a reference, so the backward scan halts one byte after it and this step takes
  // the last one. For "&#0;" with `at` on the "0", the scan stops on "#" at 1 and this moves to 0.
  if (amp > 0 && xml[amp] != '&' && xml[amp - 1] == '&') --amp;
  if (xml[amp] != '&' || amp + 1 >= xml.size() || xml[amp + 1] != '#') return false;
  std::size_t end = amp + 1;
  while (end < xml.size() && !ends_a_reference(xml[end])) ++end;
  // A reference that is never closed by ";" does not count; the caller then goes on to its other
  // explanations.
  return end < xml.size() && xml[end] == ';' && end >= at;
}

// Whether the byte at `at` lies among the attributes of a start tag: after the element's name and
// before the ">" that closes the tag.
bool in_attributes(std::string_view xml, std::size_t at) {
  // The search starts one byte before `at`, so a "<" that is itself the error, as in <a b="x<y">,
  // does not hide the tag it stands in. The test for 0 keeps at - 1 from wrapping.
  const std::size_t open = at == 0 ? std::string_view::npos : xml.rfind('<', at - 1);
  if (open == std::string_view::npos || open + 1 >= xml.size()) return false;
  const char first = xml[open + 1];
  // End tags, comments, declarations and processing instructions have no attributes to blame.
  if (first == '/' || first == '!' || first == '?' || ends_a_reference(first)) return false;
  std::size_t i = open + 1;
  while (i < at && !ends_a_reference(xml[i]) && xml[i] != '/' && xml[i] != '=') ++i;
  if (i >= at) return false;
  while (i < at) {
    if (xml[i] == '>') return false;
    if (xml[i] == '"' || xml[i] == '\'') {
      // Quoted values are jumped over whole, so a ">" inside one does not look like the end of the
      // tag. A value that is unclosed or closes at or after `at` contains the position.
      const std::size_t close = xml.find(xml[i], i + 1);
      if (close == std::string_view::npos || close >= at) return true;
      i = close;
    }
    ++i;
  }
  return true;
}

// The rule broken outside the root when the reader stopped there (it refuses what lies outside the
// root element by itself): text, CDATA, or a second root. Nothing for anything else.
std::optional<std::string> outside_root_failure(std::string_view xml, std::size_t at, std::uint32_t roots,
                                                const std::string& name) {
  // The stretch examined runs from just after the previous ">" to the next "<", so stray text is
  // found even if the reader stopped at a blank beside it.
  const std::size_t before = at == 0 ? std::string_view::npos : xml.rfind('>', at - 1);
  const std::size_t from = before == std::string_view::npos ? 0 : before + 1;
  if (xml.substr(from, at - from).find('<') != std::string_view::npos) return std::nullopt;  // within markup
  std::size_t to = xml.find('<', at);
  if (to == std::string_view::npos) to = xml.size();
  if (xml.substr(from, to - from).find_first_not_of(" \t\r\n") != std::string_view::npos)
    return "Text outside the DOCX XML root is invalid.";
  const std::string_view markup = xml.substr(to);
  if (markup.starts_with("<![CDATA[")) return "CDATA outside the DOCX XML root is invalid.";
  // For "<a/><b/>" stopped at offset 4, the stretch before the tag is empty and the markup starts
  // a new element while one root was already counted. The sentence is the one used below when the
  // root count is not 1.
  if (roots > 0 && markup.size() > 1 && markup[1] != '/' && markup[1] != '!' && markup[1] != '?')
    return "Incomplete DOCX XML in " + name;
  return std::nullopt;
}

// The XML rules every ".xml" and ".rels" part passes.
Result<void> check_xml_part(const std::string& name, std::string_view bytes, DocxImportReport& report) {
  if (!json::is_valid_utf8(bytes)) return make_error("DOCX XML must be UTF-8: " + name);
  // Holds the sentence of a rule broken inside the handler. The handler can only tell the reader
  // to stop, so this is looked at before the reader's own result, which knows nothing of the
  // reason.
  std::optional<std::string> failure;
  std::uint64_t events = 0;
  std::uint32_t depth = 0, roots = 0;
  // Lives for one part only: the same relationship ID may occur in two different ".rels" parts.
  std::set<std::string> relationship_ids;
  const bool text_part = is_text_part(name);
  const bool relationships = name.ends_with(".rels");
  const auto fail = [&](std::string text) {
    failure = std::move(text);
    return archive::XmlNext::Stop;
  };
  const auto handler = [&](const archive::XmlEvent& event) {
    if (++events > kEventLimit) return fail("DOCX XML exceeds one million events.");
    switch (event.kind) {
      case archive::XmlEventKind::StartElement: {
        // Looked at before the depth is raised, so 0 here means a root element, and a second root
        // is counted rather than refused on the spot.
        if (depth == 0) {
          ++roots;
          if (name == "word/document.xml" && archive::local_name(event.name) != "document")
            return fail("DOCX main part must contain a Word document root.");
        }
        // An empty-element tag leaves nothing open.
        if (++depth > kDepthLimit && !event.self_closing) return fail("DOCX XML exceeds 64 nested elements.");
        if (text_part)
          if (auto feature = feature_of(event.name)) {
            if (feature->blocks)
              report.blocked.push_back(feature->category);
            else
              count_simplified(report, feature->category);
          }
        if (relationships && archive::local_name(event.name) == "Relationship") {
          const auto id = std::find_if(event.attributes->begin(), event.attributes->end(),
                                       [](const auto& a) { return a.name == "Id"; });
          if (id == event.attributes->end()) return fail("DOCX relationship has no ID.");
          if (!relationship_ids.insert(id->value).second)
            return fail("Duplicate DOCX relationship ID in " + name + ": " + id->value);
        }
        break;
      }
      case archive::XmlEventKind::EndElement:
        if (depth == 0) return fail("Invalid DOCX XML nesting.");
        --depth;
        break;
      case archive::XmlEventKind::Text:
        // CDATA is refused out here even when it holds nothing but white space, while plain text
        // is allowed if it is only blanks and line ends.
        if (depth == 0 && event.cdata) return fail("CDATA outside the DOCX XML root is invalid.");
        if (depth == 0 && event.text.find_first_not_of(" \t\r\n") != std::string_view::npos)
          return fail("Text outside the DOCX XML root is invalid.");
        break;
      case archive::XmlEventKind::EntityReference:
        if (!accepted_reference(event.name))
          return fail("DOCX XML contains an undefined entity or invalid character reference.");
        break;
    }
    return archive::XmlNext::Continue;
  };
  bool refused = false;
  archive::XmlOptions options;
  options.refused = &refused;
  options.refuse_document_type = true;
  // One level more than our own limit, so that the handler sees level 65 and can let an
  // empty-element tag pass there.
  options.max_depth = kDepthLimit + 1;
  auto read = archive::read_xml_events(bytes, handler, options);
  if (failure) return make_error(*failure);
  // The flag separates a refusal under the options from a syntax error. Both the depth option and
  // the document type option can raise it, so the depth reached decides which sentence fits.
  if (refused) {
    if (depth >= kDepthLimit) return make_error("DOCX XML exceeds 64 nested elements.");
    return make_error("DOCX XML cannot contain a document type or entity declarations.");
  }
  if (!read) {
    // The reader refuses bad references and attributes itself, before any event reaches us; where
    // it stopped tells which rule was broken.
    const auto at = error_offset(bytes, read.error());
    // The order matters: a bad reference may stand inside an attribute value, and it should be
    // named as a reference before the attribute test claims the position.
    if (read.error().find("undefined entity") != std::string::npos ||
        (at && in_character_reference(bytes, *at)))
      return make_error("DOCX XML contains an undefined entity or invalid character reference.");
    if (read.error().ends_with("duplicate attribute") || (at && in_attributes(bytes, *at)))
      return make_error("Invalid DOCX attribute in " + name + ": " + read.error());
    // With no element open the reader stopped before, after or between roots; inside the root this
    // explanation cannot apply.
    if (depth == 0 && at)
      if (auto outside = outside_root_failure(bytes, *at, roots, name)) return make_error(*outside);
    return make_error("Invalid DOCX XML in " + name + ": " + read.error());
  }
  // Catches input that the reader accepted but that holds no root at all, more than one, or
  // elements left open.
  if (roots != 1 || depth != 0) return make_error("Incomplete DOCX XML in " + name);
  return {};
}

// Attributes are keyed by local name, so "r:embed" is looked up as "embed" and "w:id" as "id".
struct ReferenceElement {
  std::string name;  // local name
  domain::XmlAttributeMap attributes;
};

// Returns the chosen elements as a flat list in document order. The note check depends on that
// order to tell which note a separator belongs to, since the nesting is lost.
Result<std::vector<ReferenceElement>> collect_docx_reference_elements(std::string_view xml) {
  static const std::set<std::string_view> kNames = {"blip",
                                                    "imagedata",
                                                    "footnote",
                                                    "endnote",
                                                    "footnoteReference",
                                                    "endnoteReference",
                                                    "separator",
                                                    "continuationSeparator"};
  std::vector<ReferenceElement> elements;
  auto read = archive::read_xml_events(xml, [&](const archive::XmlEvent& event) {
    if (event.kind != archive::XmlEventKind::StartElement) return archive::XmlNext::Continue;
    const std::string_view local = archive::local_name(event.name);
    if (!kNames.contains(local)) return archive::XmlNext::Continue;
    std::vector<domain::ReadXmlAttribute> attributes;
    attributes.reserve(event.attributes->size());
    for (const auto& attribute : *event.attributes) attributes.push_back({attribute.name, attribute.value});
    elements.push_back({std::string(local), domain::xml_attributes_by_local_name(attributes)});
    return archive::XmlNext::Continue;
  });
  if (!read) return std::move(read).take_error();
  return elements;
}

void sort_unique(std::vector<std::string>& list) {
  // std::unique drops only neighbours that are equal, so the list has to be sorted first.
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Width and height from the first directory of a TIFF file (either byte order), else nothing.
std::optional<std::pair<std::uint32_t, std::uint32_t>> tiff_size(std::string_view b) {
  if (b.size() < 8) return std::nullopt;
  // The length is given explicitly because the marks contain a zero byte, at which a plain literal
  // would end.
  const bool little = b.starts_with(std::string_view("II*\0", 4));
  if (!little && !b.starts_with(std::string_view("MM\0*", 4))) return std::nullopt;
  // Builds the number from its highest byte down, reading backwards for little-endian files: the
  // bytes 2C 01 give 0x01, then 0x012C = 300. It does not test bounds, so every caller does that
  // first.
  const auto read = [&](std::size_t at, std::size_t bytes) -> std::uint32_t {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      const auto byte = static_cast<unsigned char>(b[at + (little ? bytes - 1 - i : i)]);
      value = value << 8 | byte;
    }
    return value;
  };
  const std::size_t directory = read(4, 4);
  // Leaves room for the two-byte entry count. The subtraction cannot wrap, as at least 8 bytes
  // were required above.
  if (directory > b.size() - 2) return std::nullopt;
  const std::size_t count = read(directory, 2);
  std::uint32_t width = 0, height = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = directory + 2 + i * 12;
    // A directory that runs past the end yields nothing, even if both sizes were already read.
    if (at + 12 > b.size()) return std::nullopt;
    const std::uint32_t tag = read(at, 2), type = read(at + 2, 2);
    if (tag != 256 && tag != 257) continue;
    // A SHORT value sits in the first two bytes of the value field, a LONG fills it.
    const std::uint32_t value = type == 3 ? read(at + 8, 2) : type == 4 ? read(at + 8, 4) : 0;
    (tag == 256 ? width : height) = value;
  }
  if (width == 0 || height == 0) return std::nullopt;
  return std::pair{width, height};
}

// Succeeds in every case: a picture whose size cannot be read, is zero or exceeds a limit is
// listed as missing, so that the report can name all of them together. Names outside the media
// folder or without a known image type are passed over.
Result<void> check_media(const std::string& name, std::string_view bytes, DocxImportReport& report) {
  if (name.size() <= 10 || !name.starts_with("word/media/") || !importers::image_media_type(name)) return {};
  auto size = importers::probe_image_size(bytes);
  if (!size) size = tiff_size(bytes);
  // Widened to 64 bits before the multiplication. The side limits are tested first, and the pixel
  // limit then catches pictures that are large in both directions.
  if (!size || size->first < 1 || size->second < 1 || size->first > kMediaSideLimit ||
      size->second > kMediaSideLimit ||
      static_cast<std::uint64_t>(size->first) * size->second > kMediaPixelLimit)
    report.missing_media.push_back(name);
  return {};
}

// Needs the complete map, with "word/document.xml" present, since it is fetched with at(). Missing
// pictures and notes go into the report; an image relationship without target or a repeated note
// ID ends the import.
Result<void> check_images(const std::map<std::string, std::string>& parts, DocxImportReport& report) {
  std::set<std::string> image_ids, listed;
  if (const auto rels = parts.find("word/_rels/document.xml.rels"); rels != parts.end()) {
    std::vector<domain::XmlAttributeMap> relationships;
    auto read = archive::read_xml_events(rels->second, [&](const archive::XmlEvent& event) {
      if (event.kind == archive::XmlEventKind::StartElement &&
          archive::local_name(event.name) == "Relationship") {
        domain::XmlAttributeMap attributes;
        // Full attribute names are kept here, unlike in ReferenceElement, because the lookups
        // below ask for "Type", "Id" and "Target" as written.
        for (const auto& a : *event.attributes) attributes.insert_or_assign(a.name, a.value);
        relationships.push_back(std::move(attributes));
      }
      return archive::XmlNext::Continue;
    });
    if (!read) return std::move(read).take_error();
    for (const auto& relationship : relationships) {
      const auto type = relationship.find("Type");
      if (type == relationship.end() || !type->second.ends_with("/image")) continue;
      const auto id = relationship.find("Id");
      const std::string id_text = id == relationship.end() ? std::string() : id->second;
      // Recorded before the target is judged, so a relationship with a bad target is reported once
      // here and not again for every element that uses it.
      if (id != relationship.end()) image_ids.insert(id_text);
      const auto target = relationship.find("Target");
      if (target == relationship.end()) return make_error("DOCX image relationship has no target.");
      std::string resolved = target->second;
      // A target is relative to the "word" folder unless it starts with "/": "media/a.png" and
      // "/word/media/a.png" both become "word/media/a.png". A target with "..", such as
      // "../a.png", fails the path test below.
      if (resolved.starts_with("/"))
        resolved.erase(0, resolved.find_first_not_of('/'));
      else
        resolved = "word/" + resolved;
      const auto mode = relationship.find("TargetMode");
      if ((mode != relationship.end() && mode->second == "External") || !is_safe_package_path(resolved) ||
          !parts.contains(resolved) || !importers::image_media_type(resolved)) {
        report.missing_media.push_back(id_text);
        listed.insert(id_text);
      }
    }
  }
  auto elements = collect_docx_reference_elements(parts.at("word/document.xml"));
  if (!elements) return std::move(elements).take_error();
  for (const auto& element : *elements) {
    if (element.name != "blip" && element.name != "imagedata") continue;
    // An ID that no image relationship carries is reported, also when a relationship of another
    // type has it. Without a relationships part this holds for every picture reference.
    for (const char* key : {"embed", "link", "id"})
      if (const auto value = element.attributes.find(key); value != element.attributes.end() &&
                                                           !image_ids.contains(value->second) &&
                                                           !listed.contains(value->second))
        report.missing_media.push_back(value->second);
  }

  for (const auto& [reference, part, note] :
       {std::tuple{"footnoteReference", "word/footnotes.xml", "footnote"},
        std::tuple{"endnoteReference", "word/endnotes.xml", "endnote"}}) {
    // `seen` holds every note ID, to find duplicates; `real` holds those a reference may point to,
    // so separator notes are in the first but not the second.
    std::set<std::string> seen, real;
    if (const auto notes = parts.find(part); notes != parts.end()) {
      auto noted = collect_docx_reference_elements(notes->second);
      if (!noted) return std::move(noted).take_error();
      std::optional<std::string> last;
      for (const auto& element : *noted) {
        if (element.name == note) {
          const auto id = element.attributes.find("id");
          if (id == element.attributes.end()) {
            // Forgets the previous note, or a separator inside this nameless one would strike out
            // the wrong ID.
            last.reset();
            continue;
          }
          if (!seen.insert(id->second).second)
            return make_error(std::string("Duplicate note ID in ") + part + ": " + id->second);
          const auto type = element.attributes.find("type");
          if (type == element.attributes.end() ||
              (type->second != "separator" && type->second != "continuationSeparator"))
            real.insert(id->second);
          last = id->second;
        } else if ((element.name == "separator" || element.name == "continuationSeparator") && last) {
          // A note can lack the separator type and still contain a separator element. Its ID was
          // entered as real just before and is taken out again here.
          real.erase(*last);
        }
      }
    }
    for (const auto& element : *elements) {
      if (element.name != reference) continue;
      const auto id = element.attributes.find("id");
      if (id == element.attributes.end() || !real.contains(id->second)) {
        // One entry is enough, hence the break. Footnotes and endnotes can each add it, and the
        // final sort_unique merges the two. If the notes part is absent, the first reference
        // already lands here.
        report.blocked.push_back("missingNotes");
        break;
      }
    }
  }
  return {};
}

}  // namespace

// Outside the unnamed namespace because docx_world.cpp counts its own simplifications with it.
void count_simplified(DocxImportReport& report, const std::string& category) {
  ++report.simplified[category];
}

bool is_safe_package_path(std::string_view name) {
  if (name.empty() || name.starts_with("/")) return false;
  if (name.find_first_of(":\\") != std::string_view::npos) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Compared as unsigned: where char is signed, bytes of non-ASCII letters would be negative,
    // fall below 0x20 and get every such name refused.
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) return false;
    // U+0080 to U+009F are written C2 80 to C2 9F.
    if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(name[i + 1]) >= 0x80)
      return false;
  }
  while (name.ends_with("/")) name.remove_suffix(1);
  // Trailing slashes are gone by now, so the folder entry "word/media/" passes, while
  // "word//a.xml" fails on its empty segment and "word/../a.xml" on "..".
  for (std::size_t at = 0;;) {
    const std::size_t slash = name.find('/', at);
    const std::string_view segment =
        name.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    at = slash + 1;
  }
}

Result<std::map<std::string, std::string>> read_docx_package(std::string bytes, DocxImportReport& report) {
  archive::ZipLimits limits;
  // The part and package limits are counted below as the bytes come, also for an entry that
  // declares fewer bytes than it holds; the reader's own caps stay out of their way.
  limits.max_entry_size = 2 * kPackageLimit;
  limits.max_total_size = 4 * kPackageLimit;
  limits.exact_sizes = false;
  // The part and package sizes bound the reading; how well a part compresses does not matter.
  limits.max_ratio = 0;
  // Counted from the directory before any entry is looked at, whatever the count.
  limits.max_entries = kEntryLimit;
  limits.too_many_entries_error = kTooManyEntries;
  // Names and links are judged entry by entry below, with the package's own sentence.
  limits.refuse_unsafe_entries = false;
  auto package = archive::ZipArchive::from_bytes(std::move(bytes), limits);
  // The reader hands back the sentence set above; recognising it keeps it free of the "Invalid
  // DOCX package: " prefix.
  if (!package && package.error() == kTooManyEntries) return make_error(kTooManyEntries);
  if (!package) return make_error("Invalid DOCX package: " + package.error());
  if (package->entries().size() > kEntryLimit) return make_error(kTooManyEntries);

  std::map<std::string, std::string> parts;
  std::set<std::string> names;
  std::uint64_t total = 0;
  for (std::size_t index = 0; index < package->entries().size(); ++index) {
    const archive::ZipEntry& entry = package->entries()[index];
    // Opened only to learn whether the entry can be read; its error therefore comes before any
    // complaint about the name.
    if (auto opened = package->open_entry(index); !opened) return std::move(opened).take_error();
    if (!entry.name_is_valid)
      return make_error("Cannot decode DOCX entry name: ZIP entry name is not valid UTF-8");
    const std::string& name = entry.name;
    // In the ZIP format a high byte of 3 marks a Unix maker, and the upper half of the external
    // attributes then holds the file mode. 0xA1FF masked with 0xF000 gives 0xA000, a symbolic
    // link; a regular file gives 0x8000.
    const bool link = (entry.made_by >> 8) == 3 && ((entry.external_attributes >> 16) & 0xF000) == 0xA000;
    if (!is_safe_package_path(name) || !names.insert(name).second || link) return make_error(kUnsafeEntry);
    // Folder entries hold no part, but their names have been tested and count for duplicates.
    if (name.ends_with("/") || name.ends_with("\\")) continue;

    const std::uint64_t limit = is_xml_part(name) ? kXmlPartLimit : kPartLimit;
    // The declared size is tested first to avoid unpacking for nothing. `total` never exceeds the
    // package limit, so the subtraction cannot wrap.
    if (entry.uncompressed_size > limit || entry.uncompressed_size > kPackageLimit - total)
      return make_error(kSizeMessage);
    std::string data;
    bool too_large = false;
    auto read = package->read_in_chunks(index, [&](std::string_view chunk) -> Result<void> {
      data.append(chunk);
      // The bytes that really arrive are counted again, chunk by chunk, since the declared size
      // may be too low. The flag lets the size sentence win whatever error the reader returns
      // after the stop.
      if (data.size() > limit || total + data.size() > kPackageLimit) {
        too_large = true;
        return make_error(kSizeMessage);
      }
      return {};
    });
    if (too_large) return make_error(kSizeMessage);
    if (!read) return std::move(read).take_error();
    total += data.size();

    if (is_xml_part(name))
      if (auto checked = check_xml_part(name, data, report); !checked) return std::move(checked).take_error();
    if (auto media = check_media(name, data, report); !media) return std::move(media).take_error();
    static const std::set<std::string_view> kRead = {
        "_rels/.rels",        "[Content_Types].xml", "word/document.xml", "word/_rels/document.xml.rels",
        "word/footnotes.xml", "word/endnotes.xml",   "word/numbering.xml"};
    // A retained part is one that is neither read nor a media file. It is named in the report but
    // still stored in the returned map.
    if (!kRead.contains(name) && !name.starts_with("word/media/")) report.retained_parts.push_back(name);
    parts.emplace(name, std::move(data));
  }
  // Can only be decided after the last entry, and check_images depends on it.
  if (!parts.contains("word/document.xml") || !parts.contains("[Content_Types].xml"))
    return make_error("Choose a DOCX document containing a supported Word main document part.");
  if (auto images = check_images(parts, report); !images) return std::move(images).take_error();
  sort_unique(report.retained_parts);
  sort_unique(report.missing_media);
  sort_unique(report.blocked);
  return parts;
}

}  // namespace sorvel::persistence
