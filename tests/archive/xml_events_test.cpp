/*
 * Feeds small XML texts to read_xml_events and checks the order of events, the decoding of
 * references, the refusals and the places given in errors. Most tests go through trace, which
 * turns the callback's events into lines that can be compared with a written list and hands the
 * error back beside them. Tests that need the event itself, to join text, look up attributes or
 * stop early, pass their own callback. The options decide whether an undeclared entity is an error
 * or an event, and whether attributes also carry their spelling in the source.
 */
#include "src/archive/xml_events.hpp"

#include <gtest/gtest.h>

namespace sorvel::archive {
namespace {

// Each event as one line: "<w:p", "<w:p/", ">w:p", "'text'", "&amp".
std::vector<std::string> trace(std::string_view xml, std::string* error = nullptr, XmlOptions options = {}) {
  // Returned also when the reading fails, so a test can see which events came before the fault.
  std::vector<std::string> lines;
  auto result = read_xml_events(xml, [&](const XmlEvent& e) {
    switch (e.kind) {
      case XmlEventKind::StartElement:
        // The slash marks a self-closing tag, but its end event still follows: <x/> gives "<x/"
        // and then ">x".
        lines.push_back("<" + std::string(e.name) + (e.self_closing ? "/" : ""));
        if (options.attributes_as_written)
          for (const auto& a : *e.attributes) lines.back() += " " + a.name + "=" + a.value + "|" + a.written;
        break;
      case XmlEventKind::EndElement:
        lines.push_back(">" + std::string(e.name));
        break;
      case XmlEventKind::Text:
        lines.push_back("'" + std::string(e.text) + "'");
        break;
      case XmlEventKind::EntityReference:
        lines.push_back("&" + std::string(e.name));
        break;
    }
    return XmlNext::Continue;
  }, options);
  // Success writes an empty text, so a caller can use the same string for several readings.
  if (error) *error = result ? "" : result.error();
  return lines;
}

TEST(XmlEvents, DeliversReferencesAsEventsOfTheirOwn) {
  // The &lt; inside CDATA is plain text there and must arrive undecoded as text, not as a
  // reference.
  const auto lines = trace("<w:t xml:space=\"preserve\">a &amp; b&#x2014;<![CDATA[&lt;]]><x/></w:t>");
  const std::vector<std::string> expected = {"<w:t", "'a '", "&amp", "' b'", "&#x2014", "'&lt;'", "<x/", ">x", ">w:t"};
  EXPECT_EQ(lines, expected);

  std::string text;
  (void)read_xml_events("<p>Tom &amp; Jerry &#8212; &#x1F600;</p>", [&](const XmlEvent& e) {
    // Start and end events give no text here, so only the words and the decoded references are
    // joined.
    if (auto piece = xml_text_to_string(e)) text += *piece;
    return XmlNext::Continue;
  });
  EXPECT_EQ(text, "Tom & Jerry — 😀");
}

TEST(XmlEvents, ReferenceTexts) {
  // The five predefined names and valid character numbers have a text. nbsp is not predefined in
  // XML, D800 is a surrogate, 110000 lies one past the last Unicode code point, and the last two
  // rows have no digits or a letter among decimal digits.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"#x2014", "—"},
      {"#65", "A"}, {"nbsp", std::nullopt}, {"#xD800", std::nullopt}, {"#x110000", std::nullopt},
      {"#", std::nullopt}, {"#12a", std::nullopt},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(entity_reference_text(name), expected) << name;
}

TEST(XmlEvents, AnEntityOfAnOutsideDtdIsAReferenceWithoutText) {
  // The DOCTYPE names an outside DTD which may declare nbsp, so the reference is no fault here. It
  // is delivered by name, and the reading goes on.
  const std::string xhtml =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">"
      "<html><p>a&nbsp;b</p></html>";
  std::string error;
  const auto lines = trace(xhtml, &error);
  EXPECT_EQ(error, "");
  const std::vector<std::string> expected = {"<html", "<p", "'a'", "&nbsp", "'b'", ">p", ">html"};
  EXPECT_EQ(lines, expected);
}

TEST(XmlEvents, UndeclaredEntitiesCanArriveAsReferencesWhateverTheDocumentType) {
  XmlOptions options;
  options.undeclared_entities_as_references = true;
  options.attributes_as_written = true;
  const std::string body = "<html><p>a&nbsp;b</p><a href=\"x&nbsp;y.xhtml\" id='&amp;&#65;'/></html>";
  // The attribute shows both forms: its value loses the unknown &nbsp; and becomes xy.xhtml, while
  // the written form keeps it. Known references are decoded in the value, so &amp;&#65; reads as
  // &A.
  const std::vector<std::string> expected = {
      "<html", "<p", "'a'", "&nbsp", "'b'", ">p", "<a/ href=xy.xhtml|x&nbsp;y.xhtml id=&A|&amp;&#65;", ">a", ">html"};
  // The prologues vary what could change how an undeclared entity is treated: no declaration, a
  // bare DOCTYPE, standalone claims in both quote styles, a byte order mark and an internal subset
  // without entities.
  for (const std::string prologue :
       {"", "<!DOCTYPE html>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>",
        "<?xml version=\"1.0\" standalone=\"yes\"?>", "\xEF\xBB\xBF<?xml version='1.0' standalone = 'yes' ?>",
        "<!DOCTYPE html [<!ATTLIST p class CDATA #IMPLIED>]>"}) {
    std::string error;
    EXPECT_EQ(trace(prologue + body, &error, options), expected) << prologue;
    EXPECT_EQ(error, "") << prologue;
    // The ordinary reading still calls such a document broken.
    (void)trace(prologue + body, &error);
    EXPECT_NE(error, "") << prologue;
  }

  // Faults keep their place, also behind a standalone claim (which the reading sets aside).
  std::string error;
  (void)trace("<?xml version=\"1.0\" standalone=\"yes\"?><a>&nbsp;<b></a>", &error, options);
  // The XML declaration takes 38 columns, so </a> starts at column 51 and its name stands at 53.
  // The position must match the text as the caller passed it.
  EXPECT_EQ(error, "line 1, column 53: mismatched tag");
  // Declared entities are refused as before.
  (void)trace("<!DOCTYPE x [<!ENTITY e \"e\">]><x>&e;&nbsp;</x>", &error, options);
  EXPECT_EQ(error, "The document declares entities of its own, which Sorvel does not accept in a manuscript.");
}

TEST(XmlEvents, RefusesDeclaredEntitiesAndReportsMalformedXml) {
  // Three kinds of declaration are tried: entities that expand into one another, one that names a
  // file, and a parameter entity.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]><lolz>&lol2;</lolz>";
  const std::string outside = "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>";
  const std::string parameter = "<!DOCTYPE x [<!ENTITY % p SYSTEM \"http://example.invalid/x\"> %p;]><x/>";
  for (const auto& xml : {laughs, outside, parameter}) {
    std::string error;
    const auto lines = trace(xml, &error);
    EXPECT_EQ(error, "The document declares entities of its own, which Sorvel does not accept in a manuscript.");
    // The refusal comes before the root element is delivered, so no callback has acted on such a
    // document.
    EXPECT_TRUE(lines.empty());
  }
  std::string error;
  const auto lines = trace("<a>\n<b>text</c></a>", &error);
  // On the second line </c> starts at column 8 and its name stands at column 10.
  EXPECT_EQ(error, "line 2, column 10: mismatched tag");
  const std::vector<std::string> before = {"<a", "'\n'", "<b", "'text'"};
  EXPECT_EQ(lines, before);

  error.clear();
  (void)trace("<a>&undefined;</a>", &error);
  // Without a document type no outside DTD could declare the name, so it is an error under the
  // default options.
  EXPECT_NE(error, "");

  // The tags are never closed, yet the depth limit is what gets reported: the reading stops at the
  // limit and does not reach the end of the text.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  (void)trace(deep, &error);
  EXPECT_EQ(error, "The document nests its elements more than 4096 deep, so Sorvel will not read it.");
}

TEST(XmlEvents, AttributesByLocalNameAndStopping) {
  int seen = 0;
  auto result = read_xml_events("<r><w:hyperlink r:id=\"rId5\" w:val=\"1\" m:val=\"2\"/><never/></r>", [&](const XmlEvent& e) {
    if (e.kind == XmlEventKind::StartElement && local_name(e.name) == "hyperlink") {
      EXPECT_EQ(attribute_by_local_name(e, "id"), "rId5");
      // Both w:val and m:val match the local name, and the first one written wins.
      EXPECT_EQ(attribute_by_local_name(e, "val"), "1");
      EXPECT_EQ(attribute_by_local_name(e, "missing"), std::nullopt);
      return XmlNext::Stop;
    }
    ++seen;
    return XmlNext::Continue;
  });
  EXPECT_TRUE(result);
  // Only the start of r is counted. After Stop neither the end of the hyperlink nor the never
  // element arrives, and the stop itself counts as success.
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(local_name("w:p"), "p");
  EXPECT_EQ(local_name("p"), "p");
}

}  // namespace
}  // namespace sorvel::archive
