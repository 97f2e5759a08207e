// Pictures made safe for the World reader: hostile SVG and raster files are refused with their
// code, in bounded time; ordinary ones come back as PNG.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <unistd.h>
#include <webp/encode.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/export/world_reader/images/picture_conversion.hpp"
#include "src/export/world_reader/images/reader_pictures.hpp"
#include "src/export/world_reader/images/svg_rules.hpp"

namespace sorvel::exporting::world_reader::art {
namespace {

// Compresses a plain picture in memory, every colour byte being 200. The result is a real JPEG,
// used as it is or as the base that jpeg_claiming alters.
std::string jpeg_of(std::uint32_t w, std::uint32_t h) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The error handler has to be in place before the compressor is created, since creating it can
  // already report an error.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and sets `out` and `size` when compression finishes; the
  // caller owns the buffer afterwards.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(w * 3, 200);
  // The library advances next_scanline with each row written, so the loop needs no counter of its
  // own. The same row serves for the whole height.
  while (info.next_scanline < h) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  // The bytes are copied only after finishing, when the size is final, and before the buffer is
  // freed. Destroying the compressor does not release that buffer, hence the separate free.
  std::string bytes(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

// All four channels are 180, so the picture is partly transparent. The product is widened to
// size_t before multiplying, and the result is dereferenced unchecked: a size the encoder refuses
// must not be passed.
std::string png_of(std::uint32_t w, std::uint32_t h) {
  domain::RgbaPicture p{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 180)};
  return *domain::encode_png(p);
}

// A PNG whose header claims a size it never holds.
std::string png_claiming(std::uint32_t w, std::uint32_t h) {
  // Starts from a valid 4 × 4 file, so that the signature and chunk layout are right and only the
  // stated size differs.
  std::string b = png_of(4, 4);
  // Width and height are big-endian at bytes 16 and 20, after the 8-byte signature and the header
  // chunk's length and type. For example, 30,000 is 0x7530 and is written 00 00 75 30. The chunk's
  // checksum stays that of the 4 × 4 picture.
  for (int k = 0; k < 4; ++k) {
    b[16 + k] = static_cast<char>((w >> (24 - 8 * k)) & 0xFF);
    b[20 + k] = static_cast<char>((h >> (24 - 8 * k)) & 0xFF);
  }
  return b;
}

// Finds the baseline frame header and overwrites its size. After the two marker bytes come two of
// length and one of precision, so the height is at +5 and the width at +7, in that order. 60,000
// is 0xEA60, written EA 60.
std::string jpeg_claiming(std::uint16_t w, std::uint16_t h) {
  std::string b = jpeg_of(16, 16);
  const auto sof = b.find("\xFF\xC0");
  b[sof + 5] = static_cast<char>(h >> 8);
  b[sof + 6] = static_cast<char>(h & 0xFF);
  b[sof + 7] = static_cast<char>(w >> 8);
  b[sof + 8] = static_cast<char>(w & 0xFF);
  return b;
}

// Encodes with loss at quality 80, the rows being w * 4 bytes apart. The encoder allocates the
// output, so it is copied into the string and then released with WebPFree.
std::string webp_of(int w, int h) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4), 90);
  std::uint8_t* bytes = nullptr;
  const std::size_t size = WebPEncodeRGBA(rgba.data(), w, h, w * 4, 80, &bytes);
  std::string out(reinterpret_cast<char*>(bytes), size);
  WebPFree(bytes);
  return out;
}

// Wraps a body in a root element that already binds xlink, so bodies may use xlink:href without
// declaring it. Unless other attributes are passed, the canvas is 20 × 10, which is the size the
// later tests expect back.
std::string svg(std::string_view body, std::string_view attributes = "width=\"20\" height=\"10\"") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
         std::string(attributes) + ">" + std::string(body) + "</svg>";
}

// A rectangle at nesting level `levels`, the root element being level 1.
std::string nested(std::size_t levels) {
  // The root is level 1 and the rectangle takes the last level, so levels - 2 groups lie between
  // them: 61 groups for 63 levels, 62 for 64.
  std::string open, close;
  for (std::size_t k = 2; k < levels; ++k) {
    open += "<g>";
    close += "</g>";
  }
  return svg(open + "<rect width=\"1\" height=\"1\"/>" + close);
}

// Folds success and failure into one word, so a table can hold "png" or an error code in the same
// column.
std::string code_of(const Result<std::string>& r) { return r ? "png" : r.error(); }

// The costly fragments are built first and then combined in one table. Some rows expect "png":
// they resemble a refused neighbour but cost little, and so show that the rules do not refuse too
// much.
TEST(ReaderPictureSanitiser, HostilePicturesAreRefusedInBoundedTime) {
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"lol\">";
  for (char e = 'b'; e <= 'j'; ++e)
    laughs += std::string("<!ENTITY ") + e + " \"" + std::string(10, '&') + "\">";
  laughs += "]>" + svg("<text>&j;</text>");
  // 101 uses of a group of 1,000 rectangles draw 101,000 of them, from a document that holds only
  // about 1,100 elements. The cost shows only when references are followed.
  std::string group_of_1000 = "<g id=\"g\">";
  for (int k = 0; k < 1000; ++k) group_of_1000 += "<rect width=\"1\" height=\"1\"/>";
  group_of_1000 += "</g>";
  std::string uses;
  for (int k = 0; k < 101; ++k) uses += "<use href=\"#g\"/>";
  // Forty blurs in one filter, applied by twenty groups, make 800 passes, and the case sets them
  // on a 2,000 × 2,000 canvas.
  std::string filters = "<filter id=\"f\">";
  for (int k = 0; k < 40; ++k) filters += "<feGaussianBlur stdDeviation=\"3\"/>";
  filters += "</filter>";
  std::string layered;
  for (int k = 0; k < 20; ++k) layered += "<g filter=\"url(#f)\"><rect width=\"10\" height=\"10\"/></g>";
  // What a style sheet sets is drawn as if written on the element: 500 rects under a 64-octave
  // noise, a mask or a pattern holding one, took the reader past a minute each.
  const std::string noise =
      "<filter id=\"t\" x=\"0\" y=\"0\" width=\"1\" height=\"1\">"
      "<feTurbulence baseFrequency=\"0.05\" numOctaves=\"64\"/></filter>";
  // Each rectangle covers 90,000 pixels, so 500 of them under 64 octaves come to 2.88 billion
  // octave samples.
  std::string rects_500;
  for (int k = 0; k < 500; ++k) rects_500 += "<rect width=\"300\" height=\"300\"/>";
  // The id goes straight into an attribute, so a double quote in it must be passed as &quot;, as
  // the case with the other quote does.
  const auto named_noise = [](const std::string& id) {
    return "<filter id=\"" + id + "\"><feTurbulence baseFrequency=\"0.05\" numOctaves=\"64\"/></filter>";
  };
  // This rectangle carries the filter itself, so each use that reaches it pays for the noise
  // again. The uses_of helper repeats such a link fifty times.
  const std::string big = "<rect id=\"big\" width=\"300\" height=\"300\" filter=\"url(#t)\"/>";
  // Takes the whole attribute text rather than an id, because the cases differ in the prefix of
  // the link and some give two links at once.
  const auto uses_of = [](const std::string& link) {
    std::string uses;
    for (int k = 0; k < 50; ++k) uses += "<use " + link + "/>";
    return uses;
  };
  const std::string canvas = "width=\"300\" height=\"300\"";
  // Forty points leave 38 inner vertices, and marker-mid draws the marker at each of them, so one
  // polyline multiplies the marker's cost by 38.
  std::string polyline = "<polyline id=\"pl\" fill=\"none\" stroke=\"#000\" points=\"";
  for (int k = 0; k < 40; ++k) polyline += std::to_string(k * 7) + "," + std::to_string(k * 5) + " ";
  polyline += "\"/>";
  // With userSpaceOnUse the marker keeps its 300 × 300 size whatever the stroke width. It holds no
  // filter itself; the style sheet of the case adds one through "marker > rect".
  const std::string marker =
      "<marker id=\"m\" markerWidth=\"300\" markerHeight=\"300\" "
      "markerUnits=\"userSpaceOnUse\" overflow=\"visible\">"
      "<rect width=\"300\" height=\"300\"/></marker>";
  // 80 MB decoded: within the budget once, past it if counted for each link that carries it.
  const std::string photo = "data:image/png;base64," + base64_encode(png_of(5000, 4000));
  // The front half keeps the signature, so the file is still recognised as WebP, but its picture
  // data ends early.
  std::string truncated_webp = webp_of(64, 64);
  truncated_webp.resize(truncated_webp.size() / 2);

  // The label is printed with the result, and the code is what code_of must give: an error code,
  // or "png" where the picture is accepted.
  struct Case {
    const char* what;
    std::string bytes;
    const char* code;
  };
  // Two codes are told apart: imageUnsupported for content that is not accepted or cannot be read,
  // imageTooLarge for size or drawing cost. Limits act separately: 8193 × 1 fails on its width
  // alone, while 6000 × 6000 is narrower than that and still fails. 32,768 × 32,768 × 4 is exactly
  // 2^32, which would wrap to 0 in 32-bit arithmetic and look like an empty picture.
  const std::vector<Case> cases = {
      {"script", svg("<script>alert(1)</script>"), "imageUnsupported"},
      {"event attribute", svg("<rect OnClick=\"x()\" width=\"1\" height=\"1\"/>"), "imageUnsupported"},
      {"external picture", svg("<image href=\"file:///etc/passwd\" width=\"5\" height=\"5\"/>"),
       "imageUnsupported"},
      {"reference into another file", svg("<use xlink:href=\"other.svg#a\"/>"), "imageUnsupported"},
      {"style sheet import", svg("<style>@import url(http://example.com/a.css);</style>"),
       "imageUnsupported"},
      {"outside url in a fill", svg("<rect fill=\"url(http://x/y#z)\" width=\"1\" height=\"1\"/>"),
       "imageUnsupported"},
      {"XInclude",
       svg("<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"/etc/passwd\" parse=\"text\"/>"),
       "imageUnsupported"},
      {"entity expansion", laughs, "imageUnsupported"},
      {"lower-case declaration", "<!doctype svg>" + svg(""), "imageUnsupported"},
      {"100,000 nested groups", nested(100'000), "imageUnsupported"},
      {"nesting at level 64", nested(64), "imageTooLarge"},
      {"reference expansion", svg("<defs>" + group_of_1000 + "</defs>" + uses), "imageTooLarge"},
      {"reference cycle", svg("<use id=\"a\" href=\"#b\"/><use id=\"b\" href=\"#a\"/>"), "imageUnsupported"},
      {"huge path cost", svg("<path transform=\"scale(100000)\" d=\"M0 0 L100 100\"/>"), "imageTooLarge"},
      {"filter work", svg(filters + layered, "width=\"2000\" height=\"2000\""), "imageTooLarge"},
      {"pattern tile",
       svg("<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"9000\" height=\"10\"/>"
           "<rect fill=\"url(#p)\" width=\"5\" height=\"5\"/>"),
       "imageTooLarge"},
      {"filter from a style sheet", svg("<style>rect{filter:url(#t)}</style>" + noise + rects_500, canvas),
       "imageTooLarge"},
      {"mask from a style sheet",
       svg("<style>g rect{mask:url(#k)}</style><mask id=\"k\"><circle r=\"300\" filter=\"url(#t)\"/></mask>" +
               noise + "<g>" + rects_500 + "</g>",
           canvas),
       "imageTooLarge"},
      {"pattern from a style sheet",
       svg("<style>.p{fill:url(#p)}</style><pattern id=\"p\" width=\"300\" height=\"300\" "
           "patternUnits=\"userSpaceOnUse\"><circle r=\"300\" filter=\"url(#t)\"/></pattern>" +
               noise + "<g class=\"p\">" + rects_500 + "</g>",
           canvas),
       "imageTooLarge"},
      {"filter in a marker's content from a style sheet",
       svg("<style>marker > rect{filter:url(#t)}</style><defs>" + noise + marker + "</defs>" + polyline +
               "<use href=\"#pl\" style=\"marker-mid:url(#m)\"/>",
           canvas),
       "imageTooLarge"},
      {"marker inherited through use",
       svg("<defs>" + noise +
               "<marker id=\"m\" markerWidth=\"300\" markerHeight=\"300\" "
               "markerUnits=\"userSpaceOnUse\"><rect width=\"300\" height=\"300\" filter=\"url(#t)\"/>"
               "</marker>" +
               polyline + "</defs><g style=\"marker-mid:url(#m)\"><use href=\"#pl\"/></g>",
           canvas),
       "imageTooLarge"},
      // A quoted url reads to its own quote: the id "t)" or "t\"" names the costly filter.
      {"filter named by a quoted url holding a ')'",
       svg("<style>rect{filter:url(\"#t)\")}</style>" + named_noise("t)") + rects_500, canvas),
       "imageTooLarge"},
      {"filter named by a quoted url holding the other quote",
       svg("<style>rect{filter:url('#t\"')}</style>" + named_noise("t&quot;") + rects_500, canvas),
       "imageTooLarge"},
      // A link is read by its namespace: "xlink" bound elsewhere is no link, "l" bound to links is.
      {"use through a link prefix beside a rebound xlink",
       svg("<g xmlns:xlink=\"urn:other\" xmlns:l=\"http://www.w3.org/1999/xlink\"><defs>" + noise + big +
               "<rect id=\"small\" width=\"1\" height=\"1\"/></defs>" +
               uses_of("xlink:href=\"#small\" l:href=\"#big\"") + "</g>",
           canvas),
       "imageTooLarge"},
      {"use through a rebound xlink alone",
       svg("<g xmlns:xlink=\"urn:other\"><defs>" + noise + big + "</defs>" + uses_of("xlink:href=\"#big\"") +
               "</g>",
           canvas),
       "png"},
      // The renderer draws nothing of an element of another namespace, nor what it holds.
      {"uses inside an element of another namespace",
       svg("<defs>" + noise + big +
               "</defs><g xmlns=\"http://www.w3.org/1999/xlink\" xmlns:s=\"http://www.w3.org/2000/svg\">" +
               uses_of("href=\"#big\"") + "<s:use href=\"#big\"/></g>",
           canvas),
       "png"},
      // An element of no namespace is drawn as SVG, so it is priced as SVG.
      {"uses inside an element of no namespace",
       svg("<defs>" + noise + big + "</defs><g xmlns=\"\">" + uses_of("href=\"#big\"") + "</g>", canvas),
       "imageTooLarge"},
      {"a filter of no namespace",
       svg("<style>rect{filter:url(#t)}</style><filter xmlns=\"\" id=\"t\"><feTurbulence "
           "baseFrequency=\"0.05\" numOctaves=\"64\"/></filter>" +
               rects_500,
           canvas),
       "imageTooLarge"},
      {"canvas of 30,000 × 30,000", svg("", "width=\"30000\" height=\"30000\""), "imageTooLarge"},
      {"embedded SVG picture",
       svg("<image width=\"5\" height=\"5\" href=\"data:image/svg+xml;base64," + base64_encode(svg("")) +
           "\"/>"),
       "imageUnsupported"},
      // Embedded pictures are judged as the renderer reads the document, before the canvas.
      {"embedded picture that does not decode, on a canvas too large",
       svg("<image width=\"5\" height=\"5\" href=\"data:image/png;base64," +
               base64_encode(png_claiming(8, 8)) + "\"/>",
           "width=\"30000\" height=\"30000\""),
       "imageUnsupported"},
      {"one picture in both links, for older readers",
       svg("<image width=\"5\" height=\"5\" href=\"" + photo + "\" xlink:href=\"" + photo + "\"/>"), "png"},
      {"PNG raster of 30,000 × 30,000", png_claiming(30'000, 30'000), "imageTooLarge"},
      {"PNG claiming 4 GB", png_claiming(32'768, 32'768), "imageTooLarge"},
      {"JPEG claiming 60,000 × 60,000", jpeg_claiming(60'000, 60'000), "imageTooLarge"},
      {"truncated WebP", truncated_webp, "imageUnsupported"},
      {"BMP", "BM" + std::string(60, '\0'), "imageUnsupported"},
      {"root in a foreign default namespace", "<svg xmlns=\"urn:other\" width=\"2\" height=\"2\"/>",
       "imageUnsupported"},
      {"prefixed root in a foreign namespace", "<s:svg xmlns:s=\"urn:other\" width=\"2\" height=\"2\"/>",
       "imageUnsupported"},
      {"prefixed root never declared", "<s:svg width=\"2\" height=\"2\"/>", "imageUnsupported"},
      {"root of another local name", "<s:svgx xmlns:s=\"http://www.w3.org/2000/svg\"/>", "imageUnsupported"},
      {"SVG of 8,000,001 bytes", svg(std::string(8'000'001, ' ')), "imageTooLarge"},
      {"PNG of 8193 × 1", png_claiming(8193, 1), "imageTooLarge"},
      {"PNG of 6000 × 6000", png_claiming(6000, 6000), "imageTooLarge"},
      {"32,000,001 bytes starting like a PNG",
       png_of(4, 4) + std::string(32'000'001 - png_of(4, 4).size(), '\0'), "imageTooLarge"},
      {"declaration inside a comment", svg("<!-- <!DOCTYPE svg> -->"), "imageUnsupported"},
      {"declaration inside a text", svg("<desc><![CDATA[<!DOCTYPE svg>]]></desc>"), "imageUnsupported"},
  };
  for (const Case& c : cases) {
    // A steady clock cannot jump when the system time is changed. Only the reading is timed, as
    // the bytes were built with the table.
    const auto started = std::chrono::steady_clock::now();
    const std::string code = code_of(read_image_or_svg(c.bytes));
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // EXPECT lets the remaining rows run after a mismatch. The time is printed for each case and
    // is not compared with a limit.
    EXPECT_EQ(code, c.code) << c.what;
    std::cout << "  " << c.what << ": " << code << " in " << ms << " ms\n";
  }
}

// The document, each element, each run of text (white space included), comment and CDATA
// section is a node; 24,999 groups on lines of their own make 50,000, the limit.
TEST(ReaderPictureSanitiser, NodesAreCountedAsTheDocumentIsRead) {
  // The count is 24,999 line breaks + 24,999 groups + the root + the document = 50,000. The
  // closing tag follows the last group directly, so no further text run is added.
  std::string lines;
  for (int k = 0; k < 24'999; ++k) lines += "\n<g/>";
  struct Case {
    const char* what;
    std::string bytes;
    const char* code;
  };
  // The first row sits exactly on the limit, and each of the others adds a single node to it. The
  // CDATA section is empty and still counts.
  const Case cases[] = {
      {"50,000 nodes", svg(lines), "png"},
      {"and a comment", svg(lines + "<!-- -->"), "imageUnsupported"},
      {"and a CDATA section", svg(lines + "<![CDATA[]]>"), "imageUnsupported"},
  };
  for (const Case& c : cases) EXPECT_EQ(code_of(read_image_or_svg(c.bytes)), c.code) << c.what;
}

// A layer is priced at its own bounding box under its transform, and text at the box of its
// outlines; the renderer's canvas-sized layer surfaces are priced as well (nested layers on a
// large canvas would take more memory than the budget, many filter passes minutes).
TEST(ReaderPictureSanitiser, LayersAndTextArePricedAtTheirOwnBoxes) {
  // On the 4,000 × 4,000 canvas one layer surface of four bytes a pixel takes 64 MB, so twelve
  // open at once would take 768 MB, although the rectangle is only 4 × 4.
  std::string nested_layers = "<rect x=\"10\" y=\"10\" width=\"4\" height=\"4\"/>";
  for (int k = 0; k < 12; ++k) nested_layers = "<g opacity=\"0.9\">" + nested_layers + "</g>";
  // These groups are siblings, not nested, so a layer is finished before the next begins. At 1,000
  // × 1,000 each surface is 4 MB.
  std::string small_layers;
  for (int k = 0; k < 10; ++k)
    small_layers += "<g opacity=\"0.5\"><rect x=\"10\" width=\"4\" height=\"4\"/></g>";
  const std::string blur = "<filter id=\"f\"><feGaussianBlur stdDeviation=\"2\"/></filter>";
  const std::string square = "width=\"100\" height=\"100\"";
  // The first three rows are large only once their transform is applied: a 1 × 1 rectangle scaled
  // by 10,000 has a box of 100 million pixels on a canvas of 10,000. The unscaled text is the
  // counterpart that must still be drawn.
  const struct {
    const char* what;
    std::string bytes;
    const char* code;
  } cases[] = {
      {"a faded group whose picture is drawn 10,000 times its size",
       svg("<g opacity=\"0.5\"><rect width=\"1\" height=\"1\" transform=\"scale(10000)\"/></g>", square),
       "imageTooLarge"},
      {"a blurred group drawn 50 times its size",
       svg(blur + "<g filter=\"url(#f)\" transform=\"scale(50)\"><rect width=\"100\" height=\"100\"/></g>",
           square),
       "imageTooLarge"},
      {"a text drawn 1,000 times its size",
       svg("<text transform=\"scale(1000)\" font-size=\"16\">Hello world</text>", square), "imageTooLarge"},
      {"the same text at its size", svg("<text y=\"20\" font-size=\"16\">Hello world</text>", square), "png"},
      {"ten small faded groups on a 1,000 × 1,000 canvas",
       svg(small_layers, "width=\"1000\" height=\"1000\""), "png"},
      {"twelve nested faded groups on a 4,000 × 4,000 canvas",
       svg(nested_layers, "width=\"4000\" height=\"4000\""), "imageTooLarge"},
  };
  for (const auto& c : cases) EXPECT_EQ(code_of(read_image_or_svg(c.bytes)), c.code) << c.what;
}

// Every byte as "%XY".
std::string percent_escaped(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are read as unsigned char, since a negative char would index outside the digits.
  // 0x89 gives the digits 8 and 9, thus "%89".
  for (unsigned char c : bytes) out += {'%', digits[c >> 4], digits[c & 15]};
  return out;
}

// Checks the size of the PNG that comes back, not merely that the picture was accepted.
TEST(ReaderPictureSanitiser, OrdinaryPicturesBecomePng) {
  const std::string png = png_of(3, 2);
  struct Case {
    const char* what;
    std::string bytes;
    std::uint32_t width, height;
  };
  // SVG sizes round to the nearest pixel but never below one: 0.4 gives 1, 10.4 gives 10 and 10.6
  // gives 11. Without width and height the view box supplies the size. An embedded picture has no
  // effect on it, so a 3 × 2 PNG inside the usual canvas still gives 20 × 10.
  const std::vector<Case> cases = {
      {"PNG", png, 3, 2},
      {"JPEG", jpeg_of(5, 4), 5, 4},
      {"WebP", webp_of(6, 7), 6, 7},
      {"SVG with Latin text", svg("<text x=\"1\" y=\"9\">Ab 12</text>"), 20, 10},
      {"SVG at 0.4 units", svg("", "width=\"0.4\" height=\"0.4\""), 1, 1},
      {"SVG at 10.4 units rounds down", svg("", "width=\"10.4\" height=\"10.6\""), 10, 11},
      {"SVG at 8192.4 units rounds to the widest canvas", svg("", "width=\"8192.4\" height=\"1\""), 8192, 1},
      {"SVG of a view box", svg("<rect width=\"8\" height=\"8\" fill=\"url(#g)\"/>", "viewBox=\"0 0 8 6\""),
       8, 6},
      {"link target never refuses",
       svg("<a href=\"javascript:alert(1)\"><rect width=\"1\" height=\"1\"/></a>"), 20, 10},
      {"embedded PNG re-encoded",
       svg("<image width=\"5\" height=\"5\" href=\"data:image/png;base64," + base64_encode(png) + "\"/>"), 20,
       10},
      {"embedded PNG written with percent escapes",
       svg("<image width=\"5\" height=\"5\" href=\"data:image/png," + percent_escaped(png) + "\"/>"), 20, 10},
      {"nesting at level 63", nested(63), 20, 10},
      {"a missing reference is ignored", svg("<use href=\"#nothing\"/>"), 20, 10},
      {"prefixed root in the SVG namespace",
       "<s:svg xmlns:s=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\"><s:rect width=\"4\" "
       "height=\"3\"/></s:svg>",
       4, 3},
  };
  // An animation gives its first frame: red, then green.
  const std::string animated(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\xff\x00"
      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00"
      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x4c\x01\x00;",
      50);
  // The animation's bytes contain NULs, which is why the string above is built with an explicit
  // length.
  auto first = read_image_or_svg(animated);
  ASSERT_TRUE(first) << first.error();
  // Comparing the whole pixel list also fixes the size: four bytes are one pixel, opaque red, with
  // nothing of the second frame.
  EXPECT_EQ(domain::decode_raster_rgba(*first)->pixels, (std::vector<std::uint8_t>{255, 0, 0, 255}));
  for (const Case& c : cases) {
    auto out = read_image_or_svg(c.bytes);
    // ASSERT rather than EXPECT, because the result is dereferenced on the next line; a refusal
    // here ends the test at that row.
    ASSERT_TRUE(out) << c.what << ": " << out.error();
    const auto size = domain::raster_pixel_size(*out);
    ASSERT_TRUE(size) << c.what;
    EXPECT_EQ(size->width, c.width) << c.what;
    EXPECT_EQ(size->height, c.height) << c.what;
  }
}

TEST(ReaderPictureSanitiser, TextNeedsGlyphsOfTheBuiltInFaces) {
  // Characters the built-in faces cannot draw cause a refusal instead of a picture with gaps in
  // its text.
  EXPECT_EQ(code_of(read_image_or_svg(svg("<text>\xF0\x9F\x98\x80</text>"))), "imageUnsupported");  // emoji
  EXPECT_EQ(code_of(read_image_or_svg(svg("<text>\xE4\xB8\xAD</text>"))), "imageUnsupported");      // CJK
  // The same emoji passes in a title, since a title is not drawn and needs no glyph.
  EXPECT_EQ(code_of(read_image_or_svg(svg("<title>\xF0\x9F\x98\x80</title>"))), "png");
  // A zero-width joiner and a variation selector have no shape of their own, so they need no
  // glyph. The literal is split because the "b" would otherwise be read as a further hex digit of
  // the escape before it.
  EXPECT_EQ(code_of(read_image_or_svg(svg("<text>a\xE2\x80\x8D"
                                          "b\xEF\xB8\x8F</text>"))),
            "png");
  // A lone 0xFF byte is never valid UTF-8, so the document is refused though its elements are
  // ordinary.
  EXPECT_EQ(code_of(read_image_or_svg(svg("<rect width=\"1\" height=\"1\"/>\xFF"))), "imageUnsupported");
}

TEST(ReaderPictureSanitiser, StyleReferencesFiltersAndIds) {
  // Turns an error into a one-item list starting with "!", so accepted and refused styles can be
  // compared in the same way.
  auto refs = [](std::string_view css) {
    auto r = collect_style_references(css);
    return r ? *r : std::vector<std::string>{"!" + r.error()};
  };
  EXPECT_EQ(refs("fill:url(#g)"), std::vector<std::string>{"g"});
  // The function name is matched in any case, and white space around the quoted reference is
  // dropped.
  EXPECT_EQ(refs("fill:URL( '#g' )"), std::vector<std::string>{"g"});
  // The reference runs to the next ')', every quote at its ends stripped.
  EXPECT_EQ(refs("fill:url(\"#g)\")url('#h\"')"), (std::vector<std::string>{"g", "h"}));
  // Only quotes at the ends are stripped. The text '#g' x begins with a quote but ends in x, so
  // the inner quote stays and the name is g' x.
  EXPECT_EQ(refs("fill:url('#g' x)"), std::vector<std::string>{"g' x"});
  EXPECT_EQ(refs("fill:url(\"#a')"), std::vector<std::string>{"a"});
  // The reference ends at the first ')', which leaves a quote and a '#'. The name is then empty,
  // and that is refused.
  EXPECT_EQ(refs("fill:url(\"#)\")"), std::vector<std::string>{"!imageUnsupported"});
  EXPECT_EQ(refs("fill:url(#g"), std::vector<std::string>{"!imageUnsupported"});
  EXPECT_EQ(refs("@media print{}"), std::vector<std::string>{"!imageUnsupported"});
  // In CSS \75 is the letter u, so this spells url without containing the word. Backslashes are
  // therefore not passed over as plain text.
  EXPECT_EQ(refs("fill:\\75rl(x)"), std::vector<std::string>{"!imageUnsupported"});
  EXPECT_EQ(refs("/* never closed"), std::vector<std::string>{"!imageUnsupported"});
  // A data URL is refused in a style, although an image element may carry one: here a url must
  // name an id in the same document.
  EXPECT_EQ(refs("fill:url(data:image/png;base64,AA)"), std::vector<std::string>{"!imageUnsupported"});
  // The white space trimmed inside the parentheses is Unicode's (here a no-break space).
  EXPECT_EQ(refs("fill:url(\xC2\xA0'#g'\xE3\x80\x80)"), std::vector<std::string>{"g"});

  struct Case {
    std::string body;
    const char* code;
  };
  // Writes a kernel of the given count, for example ones(60) to fill an order of 3 by 20 exactly.
  const auto ones = [](int count) {
    std::string kernel;
    for (int i = 0; i < count; ++i) kernel += "1 ";
    return kernel;
  };
  // A value that parses but is out of range gives imageTooLarge, and one that is no number gives
  // imageUnsupported: 64.5 and -1 are the former, "many" and "+-3" the latter. Ids must be unique
  // across namespaces, whereas an event attribute on an element of another namespace does not
  // refuse the picture.
  const std::vector<Case> cases = {
      {"<filter id=\"f\"><feTurbulence numOctaves=\"64\"/></filter>", "png"},
      {"<filter id=\"f\"><feTurbulence numOctaves=\"64.5\"/></filter>", "imageTooLarge"},
      {"<filter id=\"f\"><feTurbulence numOctaves=\"-1\"/></filter>", "imageTooLarge"},
      {"<filter id=\"f\"><feTurbulence numOctaves=\"inf\"/></filter>", "imageTooLarge"},
      {"<filter id=\"f\"><feTurbulence numOctaves=\"many\"/></filter>", "imageUnsupported"},
      {"<filter id=\"f\"><feTurbulence numOctaves=\"+3\"/></filter>", "png"},
      {"<filter id=\"f\"><feTurbulence numOctaves=\"+65\"/></filter>", "imageTooLarge"},
      {"<filter id=\"f\"><feTurbulence numOctaves=\"+-3\"/></filter>", "imageUnsupported"},
      // Past 20 a side the renderer aborts the program instead of drawing.
      {"<filter id=\"f\"><feConvolveMatrix order=\"3 20\" kernelMatrix=\"" + ones(60) + "\"/></filter>",
       "png"},
      {"<filter id=\"f\"><feConvolveMatrix order=\"3,21\"/></filter>", "imageTooLarge"},
      {"<filter id=\"f\"><feConvolveMatrix order=\"100\" kernelMatrix=\"" + ones(100 * 100) +
           "\"/></filter>"
           "<rect width=\"2\" height=\"2\" filter=\"url(#f)\"/>",
       "imageTooLarge"},
      // Numbers are split at any Unicode white space (a no-break space, a line separator).
      {"<filter id=\"f\"><feConvolveMatrix order=\"3\xC2\xA0"
       "21\"/></filter>",
       "imageTooLarge"},
      {"<filter id=\"f\"><feConvolveMatrix order=\"3\xE2\x80\xA8"
       "20\" kernelMatrix=\"" +
           ones(60) + "\"/></filter>",
       "png"},
      // A kernel whose count of numbers is not the order's square aborts the renderer too.
      {"<filter id=\"f\"><feConvolveMatrix order=\"3\" kernelMatrix=\"" + ones(400) +
           "\"/></filter><rect width=\"2\" height=\"2\" filter=\"url(#f)\"/>",
       "imageTooLarge"},
      {"<rect id=\"a\"/><x:g xmlns:x=\"urn:other\" id=\"a\"/>", "imageUnsupported"},
      {"<x:g xmlns:x=\"urn:other\" onload=\"x()\"/>", "png"},
      {"<g xml:base=\"http://example.com/\"/>", "imageUnsupported"},
      {"<?xml-stylesheet href=\"a.css\"?>", "imageUnsupported"},
      // A style element's text is one sheet, however its runs and sections are split.
      {"<style>rect{fill:ur<![CDATA[l(http://example.com/a)]]>}</style>", "imageUnsupported"},
      {"<style>rect{fill:ur<!-- -->l(http://example.com/a)}</style>", "imageUnsupported"},
      {"<style>/* open <![CDATA[ still */ rect{}]]></style>", "png"},
  };
  for (const Case& c : cases) EXPECT_EQ(code_of(read_image_or_svg(svg(c.body))), c.code) << c.body;
  // The SVG namespace alone is not enough, as the root must also be named svg. The next line shows
  // the converse: an svg root with no namespace at all is accepted.
  EXPECT_EQ(code_of(read_image_or_svg("<html xmlns=\"http://www.w3.org/2000/svg\"/>")), "imageUnsupported");
  EXPECT_EQ(code_of(read_image_or_svg("<svg width=\"2\" height=\"2\"/>")), "png");
}

// The reader draws what the author wrote once its own rules pass it: words in attributes that
// the EPUB's cleaner takes for a way out ("image(", "src(", "@import" outside any style) are no
// reason to refuse, and the picture is drawn from the author's own text.
TEST(ReaderPictureSanitiser, APictureItsRulesPassIsDrawnFromTheAuthorsOwnText) {
  // The fill is a known opaque colour covering the whole canvas, so a single pixel shows whether
  // the rectangle was drawn.
  const std::string red = "width=\"20\" height=\"10\" fill=\"#cc2222\"";
  for (const std::string& body :
       {"<rect class=\"image(1)\" " + red + "/>", "<rect aria-label=\"src(plate 3)\" " + red + "/>",
        "<rect aria-label=\"@import notes\" " + red + "/>",
        "<g><desc>a sketch</desc><rect " + red + "/></g>"}) {
    auto png = read_image_or_svg(svg(body));
    ASSERT_TRUE(png) << png.error() << " " << body;
    const auto drawn = domain::decode_raster_rgba(*png);
    ASSERT_TRUE(drawn);
    // Row 5, column 10 of a picture 20 wide starts at byte (5 × 20 + 10) × 4 = 440, well away from
    // edges that might be blended.
    const std::uint8_t* middle = drawn->pixels.data() + (5 * drawn->width + 10) * 4;
    // The bytes are widened to int so that a failure prints numbers instead of characters.
    EXPECT_EQ((std::array<int, 4>{middle[0], middle[1], middle[2], middle[3]}),
              (std::array<int, 4>{0xcc, 0x22, 0x22, 0xff}))
        << body;
  }
}

TEST(ReaderPictures, ShownByReferenceOrAsTheirFallback) {
  // The order of these names gives the ids: b.png is second and becomes reader-image-2, although
  // it is entered first in the loaded pictures below.
  std::vector<std::string> names = {"a.png", "b.png"};
  ReaderPictures pictures;
  pictures.loaded["b.png"] = {"data:image/png;base64,AA==", 3, 2};
  pictures.loaded["a.png"] = {"data:image/png;base64,BB==", 1, 1};
  std::vector<std::string> issues;
  // The callback records each issue as "code:name" and ignores its last argument, so that the list
  // can be compared in order at the end.
  ReaderImageScope scope{names, pictures, "Not available", [&](std::string_view c, std::string_view r, bool) {
                           issues.push_back(std::string(c) + ":" + std::string(r));
                         }};
  // A loaded picture is shown by a use element pointing at its symbol, not by repeating its data.
  // The alternative text is escaped, or its angle brackets would become markup.
  EXPECT_EQ(render_reader_image(scope, "b.png", "A <map>"),
            "<svg class=\"reader-image\" xmlns=\"http://www.w3.org/2000/svg\" width=\"3\" height=\"2\" "
            "viewBox=\"0 0 3 2\" "
            "role=\"img\" aria-label=\"A &lt;map&gt;\"><use href=\"#reader-image-2\" width=\"3\" "
            "height=\"2\"/></svg>");
  // With no alternative text the scope's own message is shown; with one, as in the next call, that
  // text takes its place.
  EXPECT_EQ(render_reader_image(scope, "c.png", ""), "<span class=\"unavailable\">Not available</span>");
  EXPECT_EQ(render_reader_image(scope, "../x.png", "Alt"), "<span class=\"unavailable\">Alt</span>");
  EXPECT_EQ(issues, (std::vector<std::string>{"imageNotSelected:c.png", "unsafeImage:../x.png"}));
  // Rendering notes which pictures were shown, and the two failed names leave no trace. The change
  // is visible here, so the scope works on this very object.
  EXPECT_EQ(pictures.referenced, (std::set<std::string, std::less<>>{"b.png"}));
  // The sprite must number pictures as render_reader_image does, or the use elements would point
  // at the wrong symbol. a.png has a symbol here even though it was never shown.
  const std::string sprite = render_reader_asset_sprite(pictures);
  EXPECT_LT(sprite.find("<symbol id=\"reader-image-1\" viewBox=\"0 0 1 1\"><image width=\"1\" height=\"1\" "
                        "href=\"data:image/png;base64,BB==\"/>"),
            sprite.find("reader-image-2"));
}

// The picture file is opened without following a link; the link's target is never read.
TEST(ReaderPictures, LoadingRefusesLinksFoldersAndOutsideNames) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder; the
  // removal that follows clears anything left under the same name.
  const fs::path root = fs::temp_directory_path() / ("reader-pictures-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "world" / "folder.png");
  std::ofstream(root / "world.json") << "{}";
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before anything reads it.
  std::ofstream(root / "world" / "plain.png", std::ios::binary) << png_of(4, 3);
  // A valid picture placed outside the World's folder. Since it would load if reached, the
  // refusals of link.png and ../secret.png can only come from the rules on links and names.
  std::ofstream(root / "secret.png", std::ios::binary) << png_of(9, 9);
  fs::create_symlink(root / "secret.png", root / "world" / "link.png");
  // An imported SVG stays in the World as it came; the reader only ever shows it drawn as PNG.
  std::ofstream(root / "world" / "crest.svg") << svg("<rect width=\"20\" height=\"10\" fill=\"#a00\"/>");
  std::ofstream(root / "world" / "hostile.svg") << svg("<script>alert(1)</script>");
  const fs::path world_file = root / "world.json";

  // The caller passes the World file and a bare name; the picture is looked up in the folder
  // beside that file, world.json going with world/.
  auto loaded = load_reader_image(world_file, "plain.png");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->width, 4u);
  EXPECT_EQ(loaded->height, 3u);
  EXPECT_TRUE(loaded->data_url.starts_with("data:image/png;base64,"));
  // A SHA-256 digest is 32 bytes, hence 64 hex digits.
  EXPECT_EQ(loaded->sha256_hex.size(), 64u);
  auto code = [&](std::string_view name) {
    auto r = load_reader_image(world_file, name);
    return r ? std::string("loaded") : r.error();
  };
  auto crest = load_reader_image(world_file, "crest.svg");
  ASSERT_TRUE(crest) << crest.error();
  EXPECT_TRUE(crest->data_url.starts_with("data:image/png;base64,"));
  EXPECT_EQ(crest->width, 20u);
  // Files pass the same SVG rules as bytes given directly, and the error code comes through
  // unchanged.
  EXPECT_EQ(code("hostile.svg"), "imageUnsupported");
  EXPECT_EQ(code("link.png"), "imageUnavailable");
  // A folder gives imageTooLarge, unlike a link or a missing file, so code that handles these
  // errors cannot expect one code for everything that is not a plain file.
  EXPECT_EQ(code("folder.png"), "imageTooLarge");
  EXPECT_EQ(code("missing.png"), "imageUnavailable");
  EXPECT_EQ(code("../secret.png"), "unsafeImage");
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::exporting::world_reader::art
