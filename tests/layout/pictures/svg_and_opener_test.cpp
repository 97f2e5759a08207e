#include <glib.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "src/domain/layout/pictures/opener_image.hpp"
#include "src/domain/layout/pictures/raster/lanczos.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/layout/pictures/svg/svg_canvas.hpp"
#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"

namespace sorvel::domain {
namespace {

RgbaPicture filled(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
  RgbaPicture p{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::size_t i = 0; i < p.pixels.size(); i += 4)
    std::copy(rgba.begin(), rgba.end(), p.pixels.begin() + i);
  return p;
}

void paint(RgbaPicture& p, std::uint32_t x, std::uint32_t y, std::array<std::uint8_t, 4> rgba) {
  std::copy(rgba.begin(), rgba.end(), p.pixels.begin() + (std::size_t{y} * p.width + x) * 4);
}

std::array<std::uint8_t, 4> at(const RgbaPicture& p, std::uint32_t x, std::uint32_t y) {
  const auto* q = p.pixels.data() + (std::size_t{y} * p.width + x) * 4;
  return {q[0], q[1], q[2], q[3]};
}

std::string base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

std::string code(const std::variant<ReencodedPicture, std::string>& result) {
  if (auto* text = std::get_if<std::string>(&result)) return *text;
  return "ok";
}

std::string svg(const std::string& attributes, const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
         attributes + ">" + body + "</svg>";
}

bool too_costly(std::string_view drawing) { return svg_drawing_cost(drawing) == SvgDrawingCost::too_costly; }

RgbaPicture rendered(const std::string& bytes) {
  auto made = sanitize_svg_image(bytes);
  EXPECT_EQ(code(made), "ok");
  if (code(made) != "ok") return {};
  auto picture = decode_raster_rgba(std::get<ReencodedPicture>(made).png);
  EXPECT_TRUE(picture);
  return picture ? *picture : RgbaPicture{};
}

TEST(SvgSanitiser, RendersShapesAndEmbeddedRasterPictures) {
  auto made = sanitize_svg_image(
      svg("width=\"40\" height=\"20\"", "<rect width=\"40\" height=\"20\" fill=\"#ff0000\"/>"));
  ASSERT_EQ(code(made), "ok");
  EXPECT_EQ(std::get<ReencodedPicture>(made).decoded_bytes, 40u * 20 * 4);

  // A view box alone sets the size; an embedded PNG (green) is drawn where it is placed.
  const std::string png = *encode_png(filled(4, 4, {0, 255, 0, 255}));
  auto picture = rendered(svg("viewBox=\"0 0 20 10\"",
                              "<image x=\"10\" width=\"10\" height=\"10\" preserveAspectRatio=\"none\" "
                              "xlink:href=\"data:image/png;base64," +
                                  base64(png) + "\"/>"));
  ASSERT_EQ(picture.width, 20u);
  ASSERT_EQ(picture.height, 10u);
  EXPECT_EQ(at(picture, 2, 5)[3], 0);
  EXPECT_EQ(at(picture, 15, 5), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

// A picture written in both links for older readers is read and counted once: 80 MB decoded is
// within the budget, twice it was past it and the drawing was refused as unreadable.
TEST(SvgSanitiser, OnePictureInBothLinksIsCountedOnce) {
  const std::string photo =
      "data:image/png;base64," + base64(*encode_png(filled(5000, 4000, {9, 9, 9, 255})));
  const auto packed = sanitised_svg_document(
      svg("width=\"20\" height=\"10\"",
          "<image width=\"5\" height=\"5\" href=\"" + photo + "\" xlink:href=\"" + photo + "\"/>"));
  ASSERT_TRUE(packed);
  EXPECT_NE(packed->find("xlink:href=\"data:image/png"), std::string::npos);
}

TEST(SvgSanitiser, RefusesEveryOutsideReference) {
  const std::string png = base64(*encode_png(filled(2, 2, {0, 0, 255, 255})));
  const std::string inner_svg = base64(svg("width=\"2\" height=\"2\"", ""));
  const std::string size = "width=\"10\" height=\"10\"";
  for (const std::string& body :
       {std::string("<image width=\"5\" height=\"5\" href=\"file:///etc/passwd\"/>"),
        std::string("<image width=\"5\" height=\"5\" xlink:href=\"https://example.com/a.png\"/>"),
        std::string("<image width=\"5\" height=\"5\" href=\"picture.png\"/>"),
        std::string("<image width=\"5\" height=\"5\" href=\"data:image/svg+xml;base64,") + inner_svg + "\"/>",
        std::string("<image width=\"5\" height=\"5\" href=\"data:IMAGE/PNG;base64,") + png + "\"/>",
        std::string("<image width=\"5\" height=\"5\" href=\"data:image/png;base64,bm90IGEgcGljdHVyZQ==\"/>"),
        std::string("<filter id=\"f\"><feImage href=\"/etc/hostname\"/></filter>"),
        std::string("<use href=\"other.svg#shape\"/>"),
        std::string(
            "<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"/etc/passwd\" parse=\"text\"/>"),
        std::string("<style>@import url(\"https://example.com/a.css\");</style>"),
        std::string("<style><![CDATA[rect { fill: url(/tmp/paint.svg#p) }]]></style>"),
        std::string("<rect width=\"5\" height=\"5\" style=\"fill: url('http://example.com/g.svg#g')\"/>"),
        std::string("<rect width=\"5\" height=\"5\" filter=\"url(file:///tmp/f.svg#f)\"/>"),
        // CSS read as CSS reads it: escapes decoded, comments gone.
        std::string("<style>rect { fill: u\\72l(/tmp/paint.svg#p) }</style>"),
        std::string("<style>@\\69mport 'https://example.com/a.css';</style>"),
        std::string("<rect width=\"5\" style=\"fill:\\000075 rl(/**/https://example.com/g#g)\"/>"),
        std::string("<style>rect { fill: image-set('https://example.com/a.png' 1x) }</style>"),
        std::string("<style>rect { fill: image('https://example.com/a.png') }</style>"),
        // Inside an address a comment is part of it: a file "/**/".
        std::string("<rect width=\"5\" height=\"5\" fill=\"url(/**/#g)\"/>"),
        std::string("<rect width=\"5\" height=\"5\" fill=\"url('/**/#g')\"/>"),
        // The style's character data is one text to CSS, whatever splits it in the file.
        std::string("<style>@imp<!-- x -->ort 'https://example.com/a.css';</style>"),
        std::string("<style>@imp<?x y?>ort 'https://example.com/a.css';</style>"),
        std::string("<style>@imp<![CDATA[ort 'https://example.com/a.css';]]></style>"),
        std::string("<style>rect { fill: ur<!-- -->l(/tmp/paint.svg#p) }</style>"),
        std::string("<style>rect { fill: u\\<![CDATA[72l(/tmp/paint.svg#p) }]]></style>"),
        std::string("<style>@imp<tspan/>ort 'https://example.com/a.css';</style>")}) {
    EXPECT_EQ(code(sanitize_svg_image(svg(size, body))), "imageUnsupported") << body;
  }
  // Not SVG at all.
  for (const std::string& bytes : {std::string("plain text"), std::string("<html><body/></html>"),
                                   std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect")})
    EXPECT_EQ(code(sanitize_svg_image(bytes)), "imageUnsupported") << bytes;
}

TEST(SvgSanitiser, InsideReferencesScriptsAndEntitiesDoNotStopARendering) {
  // References inside the document are kept; scripts, event handlers and links are dropped; a
  // DTD's entities are never expanded (the file and the billion laughs alike).
  auto picture = rendered(
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE svg [<!ENTITY secret SYSTEM \"file:///etc/passwd\">"
      "<!ENTITY a \"aaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>" +
      svg("width=\"8\" height=\"8\" onload=\"alert(1)\"",
          "<script>alert(2)</script><defs><rect id=\"r\" width=\"8\" height=\"8\" fill=\"url(#g)\"/>"
          "<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#0000ff\"/></linearGradient></defs>"
          "<a href=\"https://example.com\"><use href=\"#r\" onclick=\"x()\"/></a>"
          "<text>&secret;&c;&c;&c;</text>"));
  ASSERT_EQ(picture.width, 8u);
  EXPECT_EQ(at(picture, 4, 4), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

// What a harmless drawing draws survives its rewriting: the blank between two spans, the words of
// a link in a text, a filter's picture of another element, and a namespace Illustrator declares
// through an entity of its DTD.
TEST(SvgSanitiser, AHarmlessDrawingKeepsWhatItDraws) {
  const std::string text = "<text x=\"1\" y=\"9\">";
  struct Case {
    std::string bytes;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {svg("width=\"90\" height=\"10\"", text + "<tspan>Harbour</tspan> <tspan>Lights</tspan></text>"),
       {"<tspan>Harbour</tspan> <tspan>Lights</tspan>"}},
      {svg("width=\"90\" height=\"10\"",
           text + "See <a xlink:href=\"https://example.org/\">the harbour</a></text>"),
       {"See <tspan>the harbour</tspan></text>"}},
      {svg("width=\"9\" height=\"9\"",
           "<a href=\"https://example.org/\"><rect width=\"9\" height=\"9\"/></a>"),
       {"<g><rect"}},
      {svg("width=\"9\" height=\"9\"",
           "<filter id=\"f\"><feImage xlink:href=\"#c\"/></filter><circle id=\"c\" "
           "r=\"3\"/><rect width=\"9\" height=\"9\" filter=\"url(#f)\"/>"),
       {"<feImage xlink:href=\"#c\"/>"}},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
       "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n\t<!ENTITY ns_svg "
       "\"http://www.w3.org/2000/svg\">\n"
       "\t<!ENTITY ns_xlink \"http://www.w3.org/1999/xlink\">\n]>\n<svg xmlns=\"&ns_svg;\" "
       "xmlns:xlink=\"&ns_xlink;\" "
       "width=\"9\" height=\"9\"><rect width=\"9\" height=\"9\" fill=\"#246\"/></svg>",
       {"xmlns=\"http://www.w3.org/2000/svg\"", "xmlns:xlink=\"http://www.w3.org/1999/xlink\"", "<rect"}},
      // Illustrator's styles written through entities keep their colours.
      {"<!DOCTYPE svg [<!ENTITY st0 \"fill:#224466;\">]>" +
           svg("width=\"9\" height=\"9\"", "<rect width=\"9\" height=\"9\" style=\"&st0;\"/>"),
       {"style=\"fill:#224466;\""}},
      // A namespace rule fetches nothing.
      {svg("width=\"9\" height=\"9\"",
           "<style>@namespace svg url(http://www.w3.org/2000/svg); rect { fill: #246 }</style><rect "
           "width=\"9\" height=\"9\"/>"),
       {"@namespace"}},
      // A text in an encoding the XML reader does not know comes out as UTF-8.
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>" +
           svg("width=\"90\" height=\"10\"", text + "Caf\xE9 \x93harbour\x94</text>"),
       {"Caf\xC3\xA9 \xE2\x80\x9Charbour\xE2\x80\x9D"}},
      // A repeated attribute, which is no XML, keeps its first value only.
      {svg("width=\"9\" height=\"9\"", "<rect width=\"9\" height=\"9\" fill=\"#246\" fill=\"#f00\"/>"),
       {"fill=\"#246\"/>"}}};
  for (const Case& c : cases) {
    const auto packed = sanitised_svg_document(c.bytes);
    ASSERT_TRUE(packed) << c.bytes;
    for (const std::string& kept : c.kept) EXPECT_NE(packed->find(kept), std::string::npos) << *packed;
    EXPECT_EQ(packed->find("example.org"), std::string::npos) << *packed;
    EXPECT_EQ(code(sanitize_svg_image(c.bytes)), "ok") << c.bytes;
  }
  // Only a plain text entity names a namespace; an outside one leaves the drawing foreign, refused.
  EXPECT_FALSE(
      sanitised_svg_document("<!DOCTYPE svg [<!ENTITY ns SYSTEM \"file:///etc/hostname\">]>"
                             "<svg xmlns=\"&ns;\" width=\"9\" height=\"9\"/>"));
}

std::string convolution(int order) {
  std::string kernel;
  for (int i = 0; i < order * order; ++i) kernel += "1 ";
  return "<filter id=\"f\"><feConvolveMatrix order=\"" + std::to_string(order) + "\" kernelMatrix=\"" +
         kernel + "\"/></filter><rect width=\"20\" height=\"20\" filter=\"url(#f)\"/>";
}

// A kernel whose count of numbers is not its order's square, which the renderer cannot take either.
std::string mismatched_convolution(int order, int numbers) {
  std::string kernel;
  for (int i = 0; i < numbers; ++i) kernel += "1 ";
  return "<filter id=\"f\"><feConvolveMatrix order=\"" + std::to_string(order) + "\" kernelMatrix=\"" +
         kernel + "\"/></filter><rect width=\"20\" height=\"20\" filter=\"url(#f)\"/>";
}

// A drawing embedded as a "data:" picture is packed cleaned by the same rules as the one around
// it, so a harmless one is kept and a hostile one loses what runs or refuses what reaches out. A
// path that draws refuses it: nothing prices what a drawing inside a drawing costs to draw.
TEST(SvgSanitiser, ADrawingInsideADrawingIsCleanedByTheSameRules) {
  const auto around = [](const std::string& inner) {
    return svg("width=\"60\" height=\"90\"",
               "<image width=\"60\" height=\"90\" xlink:href=\"data:image/svg+xml;base64," + base64(inner) +
                   "\"/><rect width=\"9\" height=\"9\"/>");
  };
  const auto embedded = [](const std::string& packed) {
    const std::string mark = "data:image/svg+xml;base64,";
    const auto at = packed.find(mark);
    if (at == std::string::npos) return std::string("(none)");
    const std::string text = packed.substr(at + mark.size(), packed.find('"', at) - at - mark.size());
    gsize size = 0;
    guchar* data = g_base64_decode(text.c_str(), &size);
    std::string out(reinterpret_cast<char*>(data), size);
    g_free(data);
    return out;
  };
  const std::string rect = "<rect width=\"60\" height=\"90\" fill=\"#c22\"/>";
  const auto kept = sanitised_svg_document(around(svg("width=\"60\" height=\"90\"", rect)));
  ASSERT_TRUE(kept);
  EXPECT_NE(embedded(*kept).find("fill=\"#c22\""), std::string::npos) << *kept;
  const auto cleaned = sanitised_svg_document(
      around(svg("width=\"60\" height=\"90\" onload=\"alert(1)\"", "<script>alert(2)</script>" + rect)));
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(embedded(*cleaned).find("alert"), std::string::npos) << embedded(*cleaned);
  EXPECT_NE(embedded(*cleaned).find("<rect"), std::string::npos) << embedded(*cleaned);

  struct Refused {
    std::string inner;
    SvgRefusal why;
  };
  std::string deep = svg("width=\"9\" height=\"9\"", rect);
  for (int level = 0; level < 3; ++level) deep = around(deep);
  for (const Refused& c :
       {Refused{svg("", "<image href=\"https://example.org/t.png\" width=\"9\" height=\"9\"/>"),
                SvgRefusal::outside},
        Refused{svg("width=\"20\" height=\"20\"", convolution(100)), SvgRefusal::costly_filter},
        Refused{svg("width=\"20\" height=\"20\"", mismatched_convolution(3, 3)),
                SvgRefusal::mismatched_filter},
        Refused{"<svg", SvgRefusal::unreadable}, Refused{deep, SvgRefusal::too_deep}}) {
    SvgRefusal why = SvgRefusal::unreadable;
    EXPECT_FALSE(sanitised_svg_document(around(c.inner), &why)) << c.inner;
    EXPECT_EQ(why, c.why) << c.inner;
  }
  EXPECT_EQ(code(sanitize_svg_image(around(svg("width=\"60\" height=\"90\"", rect)))), "imageUnsupported");
}

// A polyline of `vertices` points on a 300 by 300 canvas, `marking` its vertices (e.g.
// "marker-mid=\"url(#m)\"") with a marker holding `content`.
std::string marked(int vertices, const std::string& marking, const std::string& content,
                   const std::string& defs = "") {
  std::string points;
  for (int i = 0; i < vertices; ++i)
    points += std::to_string(i * 7 % 300) + "," + std::to_string(i * 13 % 300) + " ";
  return "<defs>" + defs +
         "<marker id=\"m\" markerWidth=\"300\" markerHeight=\"300\" markerUnits=\"userSpaceOnUse\" "
         "overflow=\"visible\">" +
         content + "</marker></defs><polyline points=\"" + points + "\" fill=\"none\" stroke=\"#000\" " +
         marking + "/>";
}

// Filters whose pictures are the level below, each level drawing the one below `pictures` times.
std::string feimage_chain(int levels, int pictures) {
  std::string body = "<defs><rect id=\"g0\" width=\"300\" height=\"300\" fill=\"#246\"/>";
  for (int level = 1; level <= levels; ++level) {
    const std::string below = "#g" + std::to_string(level - 1), id = std::to_string(level);
    body += "<filter id=\"f" + id + "\" x=\"0\" y=\"0\" width=\"1\" height=\"1\">";
    for (int k = 0; k < pictures; ++k)
      body += "<feImage href=\"" + below + "\" result=\"a" + std::to_string(k) + "\"/>";
    body += "<feMerge><feMergeNode in=\"a0\"/></feMerge></filter><rect id=\"g" + id +
            "\" width=\"300\" height=\"300\" filter=\"url(#f" + id + ")\"/>";
  }
  return body + "</defs><use href=\"#g" + std::to_string(levels) + "\"/>";
}

// `count` rects of 300 by 300 under the sheet, with a 64-octave noise filter and `defs` to name.
std::string sheet_rects(int count, const std::string& sheet, const std::string& defs = "") {
  std::string body = "<style>" + sheet +
                     "</style><defs><filter id=\"t\" x=\"0\" y=\"0\" width=\"1\" height=\"1\">"
                     "<feTurbulence baseFrequency=\"0.05\" numOctaves=\"64\"/></filter>" +
                     defs + "</defs><g>";
  for (int i = 0; i < count; ++i) body += "<rect width=\"300\" height=\"300\"/>";
  return body + "</g>";
}

// Rects deep in groups under a sheet of long selectors that almost match: slow to match by design.
std::string slow_sheet() {
  std::string sheet, open, close, rects;
  for (int r = 0; r < 400; ++r) {
    sheet += "a";
    for (int k = 0; k < 30; ++k) sheet += " g";
    sheet += " rect { fill: #0" + std::to_string(r % 10) + "0 }\n";
  }
  for (int k = 0; k < 55; ++k) {
    open += "<g>";
    close += "</g>";
  }
  for (int k = 0; k < 400; ++k) rects += "<rect width=\"1\" height=\"1\"/>";
  return "<style>" + sheet + "</style>" + open + rects + close;
}

// `rules` long descendant selectors that select nothing, each walking every ancestor of `rects`
// rects nested `depth` groups deep.
std::string deep_descendants(int rules, int rects, int depth) {
  std::string body = "<style>";
  for (int i = 0; i < rules; ++i) {
    body += ".q";
    for (int k = 0; k < 31; ++k) body += " g";
    body += " .z" + std::to_string(i) + " rect{fill:red}";
  }
  body += "</style>";
  for (int k = 0; k < depth; ++k) body += "<g>";
  for (int i = 0; i < rects; ++i) body += "<rect width=\"1\" height=\"1\"/>";
  for (int k = 0; k < depth; ++k) body += "</g>";
  return body;
}

// `rules` sibling selectors that select nothing, each walking the earlier siblings of `rects` rects.
std::string earlier_siblings(int rules, int rects) {
  std::string body = "<style>";
  for (int i = 0; i < rules; ++i) body += ".z" + std::to_string(i) + " ~ rect{fill:red}";
  body += "</style><g>";
  for (int i = 0; i < rects; ++i) body += "<rect width=\"1\" height=\"1\"/>";
  return body + "</g>";
}

// `selector` over `items` rects side by side, each wrapped in `wraps` groups of its own.
std::string wrapped_rects(const std::string& selector, int items, int wraps = 1) {
  std::string item = "<rect width=\"1\" height=\"1\"/>";
  for (int k = 0; k < wraps; ++k) item = "<g>" + item + "</g>";
  std::string body = "<style>" + selector + "{fill:red}</style><g>";
  for (int i = 0; i < items; ++i) body += item;
  return body + "</g>";
}

// A list of five selectors, each `pattern` with its '#' numbered 2 to 6.
std::string five(const std::string& pattern) {
  std::string list;
  for (int n = 2; n <= 6; ++n) {
    std::string one = pattern;
    one.replace(one.find('#'), 1, std::to_string(n));
    list += (list.empty() ? "" : ", ") + one;
  }
  return list;
}

// `rules` class rules that select nothing over `rects` plain rects.
std::string many_selectors(int rules, int rects) {
  std::string body = "<style>";
  for (int i = 0; i < rules; ++i) body += ".c" + std::to_string(i) + "{fill:red}";
  body += "</style>";
  for (int i = 0; i < rects; ++i) body += "<rect width=\"1\" height=\"1\"/>";
  return body;
}

std::string repeated_class(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += "z ";
  return "<style>.z.y{fill:red}</style><rect width=\"9\" height=\"9\" class=\"" + list + "\"/>";
}

// A rect whose style says the same `declarations` times, drawn by `uses` uses.
std::string long_style_used(int declarations, int uses) {
  std::string style, body;
  for (int i = 0; i < declarations; ++i) style += "fill:red;";
  for (int i = 0; i < uses; ++i) body += "<use href=\"#r\"/>";
  return "<defs><rect id=\"r\" width=\"1\" height=\"1\" style=\"" + style + "\"/></defs>" + body;
}

TEST(SvgSanitiser, SizesPastTheLimits) {
  struct Case {
    std::string attributes, code, body = "";
  };
  // A convolution past 20 a side would abort the whole program inside the renderer.
  for (const Case& c :
       {Case{"width=\"20\" height=\"20\"", "ok", convolution(20)},
        Case{"width=\"20\" height=\"20\"", "imageTooLarge", convolution(21)},
        Case{"width=\"20\" height=\"20\"", "imageTooLarge", convolution(100)},
        Case{"width=\"20\" height=\"20\"", "imageTooLarge", mismatched_convolution(3, 400)},
        // Drawings whose pixel work or memory is past the budget take minutes or gigabytes to draw.
        Case{"width=\"200\" height=\"200\"", "imageTooLarge",
             "<filter id=\"t\"><feTurbulence baseFrequency=\"0.05\" numOctaves=\"1000\"/></filter>"
             "<rect width=\"200\" height=\"200\" filter=\"url(#t)\"/>"},
        Case{"width=\"4000\" height=\"4000\"", "imageTooLarge",
             "<filter id=\"b\"><feGaussianBlur stdDeviation=\"200\"/></filter>"
             "<rect width=\"4000\" height=\"4000\" filter=\"url(#b)\"/>"},
        Case{"width=\"200\" height=\"200\"", "ok",
             "<filter id=\"t\"><feTurbulence baseFrequency=\"0.05\" numOctaves=\"4\"/></filter>"
             "<rect width=\"200\" height=\"200\" filter=\"url(#t)\"/>"},
        // A marker is drawn again at every vertex it marks, and a filter's picture of another
        // element draws that element again: a costly one on many vertices or a chain of them
        // doubling at each level takes minutes and gigabytes.
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             marked(40, "marker-mid=\"url(#m)\"", "<rect width=\"300\" height=\"300\" filter=\"url(#t)\"/>",
                    "<filter id=\"t\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"><feTurbulence "
                    "baseFrequency=\"0.05\" numOctaves=\"64\"/></filter>")},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             marked(40, "marker-mid=\"URL(#m)\"", "<rect width=\"300\" height=\"300\" filter=\"URL(#t)\"/>",
                    "<filter id=\"t\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"><feTurbulence "
                    "baseFrequency=\"0.05\" numOctaves=\"64\"/></filter>")},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             "<g style=\"marker: url(#m)\">" +
                 marked(3000, "", "<rect width=\"40\" height=\"40\" filter=\"url(#b)\"/>",
                        "<filter id=\"b\"><feGaussianBlur stdDeviation=\"20\"/></filter>") +
                 "</g>"},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             "<style>polyline { marker-mid: url(#m) }</style>" +
                 marked(40, "", "<rect width=\"300\" height=\"300\" filter=\"url(#t)\"/>",
                        "<filter id=\"t\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"><feTurbulence "
                        "baseFrequency=\"0.05\" numOctaves=\"64\"/></filter>")},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge", feimage_chain(11, 2)},
        Case{
            "width=\"300\" height=\"300\"", "ok",
            marked(6, "marker-start=\"url(#m)\" marker-end=\"url(#m)\"", "<path d=\"M0,0 L10,5 L0,10 z\"/>")},
        Case{"width=\"300\" height=\"300\"", "ok",
             marked(3000, "marker-mid=\"url(#m)\"", "<circle r=\"2\"/>")},
        // An arrowhead drawn as a path, set from a style sheet: its own path is not marked again.
        Case{"width=\"300\" height=\"300\"", "ok",
             "<style>.a { marker-end: url(#m) }</style>" +
                 marked(2, "class=\"a\"", "<path d=\"M0,0 L10,5 L0,10 z\"/>")},
        Case{"width=\"300\" height=\"300\"", "ok", feimage_chain(2, 2)},
        // Filters, masks and patterns a style sheet sets are drawn as if written on the element;
        // a selector we do not judge is taken to select every element, one that selects nothing
        // costs nothing.
        Case{"width=\"300\" height=\"300\"", "imageTooLarge", sheet_rects(20, "rect{filter:url(#t)}")},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             sheet_rects(20, "svg > g rect { filter: url(#t) }")},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             sheet_rects(20, "rect:nth-child(2n){filter:url(#t)}")},
        Case{"width=\"300\" height=\"300\"", "ok", sheet_rects(20, ".other, circle rect {filter:url(#t)}")},
        Case{"width=\"300\" height=\"300\"", "ok",
             sheet_rects(20, "rect{filter:url(#t)} rect{filter:none !important}")},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             sheet_rects(20, "rect{mask:url(#k)}",
                         "<mask id=\"k\"><circle r=\"300\" fill=\"#fff\" filter=\"url(#t)\"/></mask>")},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             sheet_rects(20, "g{fill:url(#p)}",
                         "<pattern id=\"p\" width=\"300\" height=\"300\" patternUnits=\"userSpaceOnUse\">"
                         "<circle r=\"300\" filter=\"url(#t)\"/></pattern>")},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             "<style>marker rect { filter: url(#t) }</style>" +
                 marked(6, "marker-mid=\"url(#m)\"", "<rect width=\"300\" height=\"300\"/>",
                        "<filter id=\"t\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"><feTurbulence "
                        "baseFrequency=\"0.05\" numOctaves=\"64\"/></filter>")},
        // A mask or pattern whose own content the sheet gives the same mask or paint is drawn once.
        Case{"width=\"300\" height=\"300\"", "ok",
             sheet_rects(20, "rect{mask:url(#k)}", "<mask id=\"k\"><rect width=\"9\" height=\"9\"/></mask>")},
        Case{"width=\"300\" height=\"300\"", "ok",
             sheet_rects(20, "rect{fill:url(#p)}",
                         "<pattern id=\"p\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
                         "<rect width=\"5\" height=\"5\"/></pattern>")},
        Case{"width=\"30\" height=\"30\"", "imageTooLarge", slow_sheet()},
        // Arrowheads and dots a sheet sets on every path or line still draw.
        Case{"width=\"300\" height=\"300\"", "ok",
             "<style>path { marker-end: url(#m) }</style>" +
                 marked(2, "", "<path d=\"M0,0 L10,5 L0,10 z\"/>") + "<path d=\"M10,10 L200,200\"/>"},
        Case{"width=\"300\" height=\"300\"", "ok",
             "<style>* { marker-mid: url(#m) }</style>" + marked(3000, "", "<circle r=\"2\"/>")},
        // Markers are inherited through `use` from where it stands, not from where its target does.
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             marked(6, "id=\"pl\"", "<rect width=\"300\" height=\"300\" filter=\"url(#t)\"/>",
                    "<filter id=\"t\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"><feTurbulence "
                    "baseFrequency=\"0.05\" numOctaves=\"64\"/></filter>") +
                 "<g style=\"marker-mid:url(#m)\"><use href=\"#pl\"/><use href=\"#pl\"/></g>"},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             "<defs><g id=\"gg\">" +
                 marked(6, "", "<rect width=\"300\" height=\"300\" filter=\"url(#t)\"/>",
                        "<filter id=\"t\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"><feTurbulence "
                        "baseFrequency=\"0.05\" numOctaves=\"64\"/></filter>") +
                 "</g></defs><use href=\"#gg\" style=\"marker-mid:url(#m)\"/>"},
        // A pattern takes its size, its units and its content from the pattern its href names.
        Case{"width=\"200\" height=\"200\"", "ok",
             "<defs><pattern id=\"q\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
             "<circle cx=\"5\" cy=\"5\" r=\"3\"/></pattern><pattern id=\"p\" xlink:href=\"#q\" "
             "patternTransform=\"rotate(45)\"/></defs><rect width=\"200\" height=\"200\" fill=\"url(#p)\"/>"},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             sheet_rects(1, "rect{fill:url(#p)}",
                         "<pattern id=\"q\" width=\"300\" height=\"300\" patternUnits=\"userSpaceOnUse\">"
                         "<circle r=\"300\" filter=\"url(#t)\"/><circle r=\"300\" filter=\"url(#t)\"/>"
                         "</pattern><pattern id=\"p\" href=\"#q\"/>")},
        // A `use` of a `use` draws the inner one's target, and it inherits markers through both.
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             sheet_rects(0, "", "<g id=\"g\"><rect width=\"300\" height=\"300\" filter=\"url(#t)\"/></g>") +
                 "<defs><use id=\"u\" href=\"#g\"/></defs><use href=\"#u\"/><use href=\"#u\"/>"},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             marked(6, "id=\"pl\"", "<rect width=\"300\" height=\"300\" filter=\"url(#t)\"/>",
                    "<filter id=\"t\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"><feTurbulence "
                    "baseFrequency=\"0.05\" numOctaves=\"64\"/></filter><use id=\"u\" href=\"#pl\"/>") +
                 "<g style=\"marker-mid:url(#m)\"><use href=\"#u\"/><use href=\"#u\"/></g>"},
        // Braces, semicolons and comment marks inside a sheet's strings are text, as CSS reads them.
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             sheet_rects(20, "rect{font-family:\"}\";filter:url(#t)}")},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             sheet_rects(20, "rect{font-family:\"/*\";filter:url(#t)} .x{fill:\"*/\"}")},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             sheet_rects(20, "rect[title=\"{\"], rect{filter:url(#t)}")},
        // A quote inside an unquoted url is part of that (bad) url, and opens no string.
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             sheet_rects(20, "rect{fill:url(#x');filter:url(#t)}")},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             sheet_rects(20, "rect{fill:URL( #x\");filter:url(#t)}")},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             sheet_rects(
                 0, "",
                 "<rect id=\"s\" width=\"300\" height=\"300\" style=\"fill:url(#x');filter:url(#t)\"/>") +
                 "<use href=\"#s\"/><use href=\"#s\"/><use href=\"#s\"/><use href=\"#s\"/>"},
        Case{"width=\"300\" height=\"300\"", "ok",
             sheet_rects(20, "rect{fill:url(\"#x'\");stroke:url('#y;filter:url(#t)')}")},
        // The renderer tries every selector on every element before it draws: a long sheet over many
        // elements holds it for minutes, whatever the sheet selects.
        Case{"width=\"300\" height=\"300\"", "imageTooLarge", many_selectors(2'000, 6'000)},
        Case{"width=\"300\" height=\"300\"", "ok", many_selectors(200, 6'000)},
        // A descendant selector walks every ancestor of each element its last compound selects, a
        // '~' every earlier sibling.
        Case{"width=\"300\" height=\"300\"", "imageTooLarge", deep_descendants(100, 20'000, 60)},
        Case{"width=\"300\" height=\"300\"", "ok", deep_descendants(20, 6'000, 10)},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge", earlier_siblings(5, 6'000)},
        Case{"width=\"300\" height=\"300\"", "ok", earlier_siblings(5, 500)},
        // Past a '>' or a descendant step a '~' walks the earlier siblings of the parent or of
        // every ancestor.
        Case{"width=\"300\" height=\"300\"", "imageTooLarge", wrapped_rects(".x ~ * > rect", 6'000)},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge", wrapped_rects(".x ~ * rect", 6'000)},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge", wrapped_rects(".x ~ g + g > rect", 6'000)},
        Case{"width=\"300\" height=\"300\"", "ok", wrapped_rects(".x ~ * rect", 500)},
        Case{"width=\"300\" height=\"300\"", "ok", wrapped_rects(".x rect ~ rect", 6'000)},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge", wrapped_rects(".x ~ * > * > rect", 6'000, 2)},
        Case{"width=\"300\" height=\"300\"", "ok", wrapped_rects(".x ~ * > rect", 6'000, 2)},
        // A '~' inside ":not(...)", and a pseudo-class that counts siblings, walk the siblings too.
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             wrapped_rects(five(":not(.x# ~ rect)"), 6'000, 0)},
        Case{"width=\"300\" height=\"300\"", "ok", wrapped_rects(five(":not(.x# ~ rect)"), 500, 0)},
        // The renderer reads no ":is": a '~' inside it walks nothing.
        Case{"width=\"300\" height=\"300\"", "ok", wrapped_rects(five("rect:is(.x# ~ *)"), 6'000, 0)},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             wrapped_rects(five("rect:nth-last-child(#n+1)"), 6'000, 0)},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             wrapped_rects(five("rect:last-of-type:not(.x#)"), 6'000, 0)},
        Case{"width=\"300\" height=\"300\"", "ok", wrapped_rects(five("rect:nth-of-type(#n)"), 500, 0)},
        // Inside ":not(...)" they count the siblings all the same.
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             wrapped_rects(five(":not(:nth-last-child(#n+1))"), 6'000, 0)},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             wrapped_rects(five("rect:not(.x#):not(:last-of-type)"), 6'000, 0)},
        Case{"width=\"300\" height=\"300\"", "ok", wrapped_rects(five("rect:not(:nth-of-type(#n))"), 500, 0)},
        // A long class list, and a long style drawn many times, are read once, not at every look-up.
        Case{"width=\"30\" height=\"30\"", "ok", repeated_class(50'000)},
        Case{"width=\"30\" height=\"30\"", "ok", long_style_used(5'000, 5'000)},
        // Each element a rule we cannot judge gives an opacity is drawn on a layer of its own; one
        // that asks for a pointer over the element never applies to a drawn picture.
        Case{"width=\"300\" height=\"300\"", "imageTooLarge", sheet_rects(1'000, "rect:not(.x){opacity:.5}")},
        Case{"width=\"300\" height=\"300\"", "imageTooLarge",
             sheet_rects(1'000, "g > :nth-child(2n){mix-blend-mode:multiply}")},
        Case{"width=\"300\" height=\"300\"", "ok", sheet_rects(1'000, "rect:hover{opacity:.5}")},
        Case{"width=\"9000\" height=\"10\"", "imageTooLarge"},
        Case{"width=\"6000\" height=\"6000\"", "imageTooLarge"},
        Case{"width=\"1e30\" height=\"1e30\"", "imageTooLarge"},
        Case{"width=\"0\" height=\"10\"", "ok"},  // a side rounds to at least one pixel
        Case{"width=\"8192.4\" height=\"1\"", "ok"}, Case{"width=\"8192.5\" height=\"1\"", "imageTooLarge"},
        Case{"viewBox=\"0 0 100000 1\"", "imageTooLarge"}, Case{"width=\"8192\" height=\"1\"", "ok"},
        Case{"", "imageUnsupported"}})  // no size and no view box
    EXPECT_EQ(code(sanitize_svg_image(svg(c.attributes, c.body))), c.code)
        << c.attributes << c.body.substr(0, 60);
  EXPECT_EQ(code(sanitize_svg_image(svg("width=\"2\" height=\"2\"", std::string(32'000'000, ' ')))),
            "imageTooLarge");
}

// A drawing the EPUB carries is drawn by the reading system as CSS reads its sheets: a name spelt
// with escapes is the name it spells, so a filter hidden that way costs what it draws.
TEST(SvgSanitiser, AnEscapedNameHidesNoCostFromADrawingTheEpubCarries) {
  const std::string style_attribute =
      sheet_rects(0, "",
                  "<rect id=\"s\" width=\"300\" height=\"300\" style=\"fill:u\\72l(#x');filter:url(#t)\"/>") +
      "<use href=\"#s\"/><use href=\"#s\"/><use href=\"#s\"/><use href=\"#s\"/>";
  std::string escaped_filter_attribute = sheet_rects(0, "");
  for (int i = 0; i < 20; ++i)
    escaped_filter_attribute += "<rect width=\"300\" height=\"300\" filter=\"\\75 rl(\\23 t)\"/>";
  // Without a literal "url(" the attribute reaches the World reader's price too.
  EXPECT_EQ(code(sanitize_svg_image(svg("width=\"300\" height=\"300\"", escaped_filter_attribute))),
            "imageTooLarge");
  for (const auto& [body, costly] : std::initializer_list<std::pair<std::string, bool>>{
           {sheet_rects(20, "rect{filter:url(#t)}"), true},
           {sheet_rects(20, "rect{fil\\74 er:url(#t)}"), true},
           {sheet_rects(20, "rect{FIL\\54\\45R:url(#t)}"), true},
           {sheet_rects(20, "rect{filter:\\75 rl(#t)}"), true},
           {sheet_rects(20, "rect{filter:url(#\\74)}"), true},
           {sheet_rects(20, "rect{fill:u\\72l(#x');filter:url(#t)}"), true},
           {style_attribute, true},
           {sheet_rects(20, "r\\65 ct{filter:url(#t)}"), true},
           // Inside a url every escape is decoded, a "#" or a space as well as a name character.
           {sheet_rects(20, "rect{filter:url(\\23 t)}"), true},
           {sheet_rects(20, "rect{filter:url(\"\\23 t\")}"), true},
           {sheet_rects(
                20, "rect{filter:url(#t\\ t)}",
                "<filter id=\"t t\"><feTurbulence baseFrequency=\"0.05\" numOctaves=\"64\"/></filter>"),
            true},
           {escaped_filter_attribute, true},
           // An escaped semicolon is text: the filter after it is part of a value no renderer takes.
           {sheet_rects(20, "rect{fill:red\\;filter:url(#t)}"), false},
           {sheet_rects(20, "rect{fil\\6c:red}"), false}})
    EXPECT_EQ(too_costly(svg("width=\"300\" height=\"300\"", body)), costly) << body.substr(0, 90);
}

// A quoted url is a string read to its own quote, as CSS reads it: a ')' or the other quote in it
// is part of the id the renderer finds, so a filter named that way costs what it draws.
TEST(SvgSanitiser, AQuoteOrParenthesisInAQuotedUrlHidesNoFilter) {
  // 20 rects under `sheet`, each with `attribute`, and only the costly filter `id`.
  const auto rects = [](const std::string& id, const std::string& sheet, const std::string& attribute = "") {
    std::string body = "<style>" + sheet + "</style><defs><filter id=\"" + id +
                       "\"><feTurbulence baseFrequency=\"0.05\" numOctaves=\"64\"/></filter></defs>";
    for (int i = 0; i < 20; ++i) body += "<rect width=\"300\" height=\"300\" " + attribute + "/>";
    return body;
  };
  for (const auto& [body, costly] : std::initializer_list<std::pair<std::string, bool>>{
           {rects("t)", "rect{filter:url(\"#t)\")}"), true},
           {rects("t&quot;", "rect{filter:url('#t\"')}"), true},
           {rects("t&quot;", "rect{filter:url(\"#t\\\"\")}"), true},
           {rects("t'", "rect{filter:url('#t\\'')}"), true},
           {rects("t)", "rect{filter:url( '#t)' )}"), true},
           {rects("t)", "", "style=\"filter:url('#t)')\""), true},
           {rects("t)", "", "filter=\"url('#t)')\""), true},
           {rects("t&quot;", "", "filter='url(\"#t\\\"\")'"), true},
           // The id "t)" names nothing here: the costly "t" is not drawn.
           {rects("t", "rect{filter:url(\"#t)\")}"), false},
           {rects("t", "rect{filter:url('#t\"')}"), false}}) {
    const std::string drawing = svg("width=\"300\" height=\"300\"", body);
    EXPECT_EQ(too_costly(drawing), costly) << body.substr(0, 200);
    EXPECT_EQ(code(sanitize_svg_image(drawing)), costly ? "imageTooLarge" : "ok") << body.substr(0, 200);
  }
}

// `links` patterns, each taking its tile from the next, the last holding `content`, under 20 rects.
std::string pattern_chain(int links, const std::string& content) {
  std::string body =
      "<defs><filter id=\"t\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"><feTurbulence "
      "baseFrequency=\"0.05\" numOctaves=\"64\"/></filter>"
      "<pattern id=\"p0\" width=\"300\" height=\"300\" patternUnits=\"userSpaceOnUse\" href=\"#p1\"/>";
  for (int i = 1; i + 1 < links; ++i)
    body += "<pattern id=\"p" + std::to_string(i) + "\" href=\"#p" + std::to_string(i + 1) + "\"/>";
  body += "<pattern id=\"p" + std::to_string(links - 1) + "\">" + content + "</pattern></defs>";
  for (int i = 0; i < 20; ++i) body += "<rect width=\"300\" height=\"300\" fill=\"url(#p0)\"/>";
  return body;
}

// The renderer follows a pattern's chain to its end and draws the last one's content: a chain
// longer than we follow is refused for its depth, not priced by its empty first pattern.
TEST(SvgSanitiser, APatternChainPastTheLimitHidesNoCostFromADrawingTheEpubCarries) {
  const std::string costly = "<rect width=\"300\" height=\"300\" filter=\"url(#t)\"/>";
  const std::string plain = "<rect width=\"5\" height=\"5\"/>";
  for (const auto& [body, cost] : std::initializer_list<std::pair<std::string, SvgDrawingCost>>{
           {pattern_chain(64, costly), SvgDrawingCost::too_costly},
           {pattern_chain(65, costly), SvgDrawingCost::too_deep},
           {pattern_chain(200, plain), SvgDrawingCost::too_deep},
           {pattern_chain(64, plain), SvgDrawingCost::within}})
    EXPECT_EQ(svg_drawing_cost(svg("width=\"300\" height=\"300\"", body)), cost) << body.size();
}

// A link is read by its namespace, whatever prefix names it: the renderer follows "l:href" where
// "l" is bound to the link namespace, and draws what it names.
TEST(SvgSanitiser, ALinkUnderARenamedPrefixHidesNoCost) {
  const std::string big = "<rect id=\"big\" width=\"300\" height=\"300\" filter=\"url(#t)\"/>";
  const auto linked = [&](const std::string& binding, const std::string& link) {
    std::string pattern = sheet_rects(
        0, "",
        "<pattern id=\"q\" width=\"300\" height=\"300\" patternUnits=\"userSpaceOnUse\">"
        "<circle r=\"300\" filter=\"url(#t)\"/></pattern><pattern id=\"p\" width=\"300\" height=\"300\" "
        "patternUnits=\"userSpaceOnUse\" " +
            link + "=\"#q\"/>");
    for (int i = 0; i < 20; ++i) pattern += "<rect width=\"300\" height=\"300\" fill=\"url(#p)\"/>";
    std::string uses = sheet_rects(0, "", big);
    for (int i = 0; i < 20; ++i) uses += "<use " + link + "=\"#big\"/>";
    std::string picture =
        sheet_rects(0, "", big + "<filter id=\"f\"><feImage " + link + "=\"#big\"/></filter>");
    for (int i = 0; i < 20; ++i) picture += "<rect width=\"300\" height=\"300\" filter=\"url(#f)\"/>";
    return std::vector<std::string>{"<g " + binding + ">" + pattern + "</g>",
                                    "<g " + binding + ">" + uses + "</g>",
                                    "<g " + binding + ">" + picture + "</g>"};
  };
  for (const auto& [binding, link, costly] :
       std::initializer_list<std::tuple<std::string, std::string, bool>>{
           {"", "xlink:href", true},
           {"xmlns:l=\"http://www.w3.org/1999/xlink\"", "l:href", true},
           {"xmlns:l=\"http://example.org/other\"", "l:href", false},
           {"", "data-x", false}})
    for (const std::string& body : linked(binding, link)) {
      const std::string drawing = svg("width=\"300\" height=\"300\"", body);
      EXPECT_EQ(too_costly(drawing), costly) << binding << body.substr(0, 300);
      if (costly) {
        EXPECT_EQ(code(sanitize_svg_image(drawing)), "imageTooLarge") << body.substr(0, 300);
      }
    }
}

// The EPUB's copy of an element with both links names one target in both: a reading system that
// knows only the link namespace's href follows it, and must not find there a target the price,
// which follows the plain href, never saw. The drawing a newer reader shows stays packed.
TEST(SvgSanitiser, AnOlderReadersLinkNamesNoTargetThePriceDidNotSee) {
  const std::string big = "<rect id=\"big\" width=\"300\" height=\"300\" filter=\"url(#t)\"/>";
  const std::string small = "<rect id=\"small\" width=\"5\" height=\"5\"/>";
  const auto twenty = [](const std::string& element) {
    std::string out;
    for (int i = 0; i < 20; ++i) out += element;
    return out;
  };
  const std::string patterns =
      "<pattern id=\"big\" width=\"300\" height=\"300\" patternUnits=\"userSpaceOnUse\">"
      "<circle r=\"300\" filter=\"url(#t)\"/></pattern><pattern id=\"small\" width=\"300\" height=\"300\" "
      "patternUnits=\"userSpaceOnUse\"><rect width=\"5\" height=\"5\"/></pattern>";
  const auto pattern = [&](const std::string& links) {
    return sheet_rects(0, "", patterns + "<pattern id=\"p\" " + links + "/>") +
           twenty("<rect width=\"300\" height=\"300\" fill=\"url(#p)\"/>");
  };
  const auto picture = [&](const std::string& links) {
    return sheet_rects(0, "", big + small + "<filter id=\"f\"><feImage " + links + "/></filter>") +
           twenty("<rect width=\"300\" height=\"300\" filter=\"url(#f)\"/>");
  };
  const std::string gradients =
      "<linearGradient id=\"big\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient>"
      "<linearGradient id=\"small\"><stop offset=\"0\" stop-color=\"blue\"/></linearGradient>"
      "<linearGradient id=\"g\" href=\"#small\" xlink:href=\"#big\"/>";
  for (const std::string& body :
       {sheet_rects(0, "", big + small) + twenty("<use href=\"#small\" xlink:href=\"#big\"/>"),
        sheet_rects(0, "", big + small) + twenty("<use xlink:href=\"#big\" href=\"#small\"/>"),
        "<g xmlns:l=\"http://www.w3.org/1999/xlink\">" + sheet_rects(0, "", big + small) +
            twenty("<use href=\"#small\" l:href=\"#big\"/>") + "</g>",
        pattern("href=\"#small\" xlink:href=\"#big\""), picture("href=\"#small\" xlink:href=\"#big\""),
        "<defs>" + gradients + "</defs><rect width=\"300\" height=\"300\" fill=\"url(#g)\"/>",
        // Both links to the same target: nothing to mend.
        sheet_rects(0, "", big + small) + twenty("<use href=\"#small\" xlink:href=\"#small\"/>")}) {
    const std::string drawing = svg("width=\"300\" height=\"300\"", body);
    const auto packed = sanitised_svg_document(drawing);
    ASSERT_TRUE(packed) << body.substr(0, 300);
    EXPECT_EQ(packed->find("#big"), std::string::npos) << *packed;
    EXPECT_NE(packed->find("href=\"#small\" "), std::string::npos) << *packed;
    EXPECT_EQ(svg_drawing_cost(*packed), SvgDrawingCost::within) << body.substr(0, 300);
    // As a reader that knows no plain href sees it.
    const std::string older = std::regex_replace(*packed, std::regex(" href=\"[^\"]*\""), "");
    EXPECT_EQ(svg_drawing_cost(older), SvgDrawingCost::within) << older;
  }
}

// A drawing our renderer cannot load is not taken as a cheap one: another renderer may draw all
// of it. One without a size is priced as large as a reading system's screen, one given a tiny
// size at no less than its view box.
TEST(SvgSanitiser, ADrawingWeCannotLoadIsNotTakenAsCheap) {
  std::string deep = sheet_rects(500, "rect{filter:url(#t)}");
  for (int i = 0; i < 300; ++i) deep = "<g>" + deep + "</g>";
  std::string plain_rects;
  for (int i = 0; i < 500; ++i) plain_rects += "<rect width=\"300\" height=\"300\"/>";
  std::string empty_pattern_rects = "<defs><pattern id=\"p\" width=\"1\" height=\"1\"/></defs>";
  for (int i = 0; i < 20; ++i)
    empty_pattern_rects += "<rect width=\"100%\" height=\"100%\" fill=\"url(#p)\"/>";
  std::string tiny_costly_rects = sheet_rects(0, "");
  for (int i = 0; i < 500; ++i) tiny_costly_rects += "<rect width=\"1\" height=\"1\" filter=\"url(#t)\"/>";
  for (const auto& [drawing, cost] : std::initializer_list<std::pair<std::string, SvgDrawingCost>>{
           {svg("width=\"300\" height=\"300\"", deep), SvgDrawingCost::unjudged},
           {svg("", sheet_rects(500, "rect{filter:url(#t)}")), SvgDrawingCost::too_costly},
           {svg("height=\"300\"", sheet_rects(500, "rect{filter:url(#t)}")), SvgDrawingCost::too_costly},
           {svg("", plain_rects), SvgDrawingCost::within},
           // A reading system shows a figure at a share of its page, whatever size it gives
           // itself: one of a pixel, or of none, is drawn from its view box as large as the page.
           {svg("width=\"1\" height=\"1\" viewBox=\"0 0 300 300\"", sheet_rects(500, "rect{filter:url(#t)}")),
            SvgDrawingCost::too_costly},
           {svg("width=\"0\" height=\"0\" viewBox=\"0 0 300 300\"", sheet_rects(500, "rect{filter:url(#t)}")),
            SvgDrawingCost::too_costly},
           {svg("width=\"1\" height=\"1\" viewBox=\"0 0 1 1\"", tiny_costly_rects),
            SvgDrawingCost::too_costly},
           {svg("width=\"1\" height=\"1\" viewBox=\"0 0 300 300\"", plain_rects), SvgDrawingCost::within},
           // A pattern with nothing in its tile paints nothing: no tile is made for it.
           {svg("", empty_pattern_rects), SvgDrawingCost::within}})
    EXPECT_EQ(svg_drawing_cost(drawing), cost) << drawing.substr(0, 120);
}

TEST(DecodeImage, RasterAndSvgAlike) {
  auto raster = decode_image_to_rgba(*encode_png(filled(3, 2, {1, 2, 3, 255})));
  ASSERT_TRUE(raster);
  EXPECT_EQ(raster->width, 3u);
  auto vector = decode_image_to_rgba(svg("width=\"5\" height=\"4\"", "<rect width=\"5\" height=\"4\"/>"));
  ASSERT_TRUE(vector);
  EXPECT_EQ(at(*vector, 2, 2), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_FALSE(decode_image_to_rgba("neither"));
}

TEST(Lanczos, SolidColoursStayAndSizesAreKept) {
  auto small = resize_lanczos3(filled(30, 20, {200, 100, 50, 255}), 7, 3);
  ASSERT_EQ(small.width, 7u);
  ASSERT_EQ(small.height, 3u);
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 7; ++x)
      EXPECT_EQ(at(small, x, y), (std::array<std::uint8_t, 4>{200, 100, 50, 255}));
  // Black and white columns halved become grey.
  RgbaPicture stripes = filled(8, 2, {0, 0, 0, 255});
  for (std::uint32_t x = 0; x < 8; x += 2)
    for (std::uint32_t y = 0; y < 2; ++y) paint(stripes, x, y, {255, 255, 255, 255});
  auto grey = resize_lanczos3(stripes, 1, 1);
  EXPECT_NEAR(at(grey, 0, 0)[0], 128, 2);
}

TEST(TriangleFilter, EnlargesLinearlyBetweenPixelCentres) {
  RgbaPicture two = filled(2, 1, {0, 0, 0, 255});
  paint(two, 1, 0, {255, 255, 255, 255});
  const auto four = resize_triangle(two, 4, 1);
  std::vector<std::uint8_t> row;
  for (std::uint32_t x = 0; x < 4; ++x) row.push_back(at(four, x, 0)[0]);
  EXPECT_EQ(row, (std::vector<std::uint8_t>{0, 64, 191, 255}));
}

std::string png_of(const RgbaPicture& p) { return *encode_png(p); }

TEST(OpenerPicture, BackgroundCropAndFade) {
  // Opaque top rows: cut to the top 22 % (2 of 10 rows), alpha times the opacity.
  const std::string photo = png_of(filled(10, 10, {255, 0, 0, 255}));
  struct Case {
    float opacity;
    std::uint8_t alpha;
  };
  for (const Case& c : {Case{0.5f, 128}, Case{2.0f, 255}}) {
    auto opener = compose_opener_image(photo, std::nullopt, c.opacity);
    ASSERT_TRUE(opener);
    EXPECT_EQ(opener->width, 10u);
    EXPECT_EQ(opener->height, 2u);
    EXPECT_EQ(at(*decode_raster_rgba(opener->png), 3, 1)[3], c.alpha);
  }
  EXPECT_FALSE(compose_opener_image(photo, std::nullopt, -1.0f));  // nothing visible is left

  // A transparent top band keeps the full height, then the visible rows remain.
  RgbaPicture late = filled(10, 10, {0, 0, 0, 0});
  for (std::uint32_t y = 5; y < 8; ++y)
    for (std::uint32_t x = 0; x < 10; ++x) paint(late, x, y, {9, 9, 9, 255});
  auto opener = compose_opener_image(png_of(late), std::nullopt, 1.0f);
  ASSERT_TRUE(opener);
  EXPECT_EQ(opener->width, 10u);
  EXPECT_EQ(opener->height, 3u);
}

TEST(OpenerPicture, ScanOnPaperIsCutToItsInk) {
  struct Case {
    int speck;  // how far one pixel of the top band strays from the paper
    std::uint32_t width, height;
  };
  for (const Case& c : {Case{3, 3, 2}, Case{4, 20, 4}}) {
    RgbaPicture scan = filled(20, 20, {250, 250, 250, 255});
    paint(scan, 1, 1, {static_cast<std::uint8_t>(250 - c.speck), 250, 250, 255});
    for (std::uint32_t y = 10; y < 12; ++y)
      for (std::uint32_t x = 5; x < 8; ++x) paint(scan, x, y, {20, 20, 20, 255});
    RgbaPicture cut = crop_opener_background(scan, 1.0f);
    EXPECT_EQ(cut.width, c.width) << c.speck;
    EXPECT_EQ(cut.height, c.height) << c.speck;
  }
}

TEST(OpenerPicture, ArtIsFittedCentredAndTheResultLimitedTo900) {
  const std::string background = png_of(filled(100, 100, {255, 255, 255, 255}));
  // Wider than 86 % of the background: scaled to 86 × 9 and centred on the 100 × 22 band.
  auto wide = compose_opener_image(background, png_of(filled(100, 10, {0, 0, 255, 255})), 1.0f);
  ASSERT_TRUE(wide);
  auto picture = *decode_raster_rgba(wide->png);
  ASSERT_EQ(picture.width, 100u);
  ASSERT_EQ(picture.height, 22u);
  EXPECT_EQ(at(picture, 6, 10)[0], 255);  // left of the art (starts at 7)
  EXPECT_EQ(at(picture, 8, 10), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(at(picture, 50, 5)[0], 255);  // above the art (rows 6 to 14)

  // Narrower art keeps its size: columns 40 to 59.
  auto narrow = *decode_raster_rgba(
      compose_opener_image(background, png_of(filled(20, 4, {0, 0, 255, 255})), 1.0f)->png);
  EXPECT_EQ(at(narrow, 39, 10)[2], 255);
  EXPECT_EQ(at(narrow, 39, 10)[0], 255);
  EXPECT_EQ(at(narrow, 40, 10)[0], 0);
  EXPECT_EQ(at(narrow, 59, 10)[0], 0);
  EXPECT_EQ(at(narrow, 60, 10)[0], 255);

  auto art_only = compose_opener_image(std::nullopt, png_of(filled(1800, 600, {5, 5, 5, 255})), 0.1f);
  ASSERT_TRUE(art_only);
  EXPECT_EQ(art_only->width, 900u);
  EXPECT_EQ(art_only->height, 300u);
  EXPECT_FALSE(compose_opener_image(std::nullopt, std::nullopt, 1.0f));
  EXPECT_FALSE(compose_opener_image(std::string("not a picture"), std::nullopt, 1.0f));
}

}  // namespace
}  // namespace sorvel::domain
