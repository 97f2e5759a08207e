// Saving: the whole document serialised in one pass over pages, fonts and pictures.
#include <algorithm>
#include <exception>
#include <functional>
#include <thread>

#include "pdfwriter/builtin_data.hpp"
#include "pdfwriter/document_state.hpp"
#include "pdfwriter/objects/flate.hpp"
#include "pdfwriter/fonts/font_objects.hpp"
#include "pdfwriter/objects/object_writer.hpp"
#include "pdfwriter/pdfx_metadata.hpp"

namespace sorvel::pdfwriter {

namespace {

std::string number(double value) {
  std::string s;
  append_pdf_number(s, value);
  return s;
}

std::string box(double width, double height) { return "[0 0 " + number(width) + " " + number(height) + "]"; }

// Each layer is its own content stream, inside q/Q so that no state leaks into the next one.
std::string content_stream(const PdfLayer& layer) {
  std::string s = "q\n";
  for (const auto& operation : layer.operations) {
    for (const auto& operand : operation.operands) {
      append_pdf_object(s, operand);
      s += ' ';
    }
    s += operation_text(operation);
    s += '\n';
  }
  s += "Q\n";
  return s;
}

// URI actions take 7-bit ASCII: other bytes and blanks are percent-encoded.
std::string uri_ascii(std::string_view url) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool box_inside(const PdfObject* value, double width, double height) {
  if (!value) return true;
  auto* array = std::get_if<PdfArray>(&value->value);
  if (!array || array->items.size() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    const auto& item = array->items[static_cast<std::size_t>(i)].value;
    if (auto* d = std::get_if<double>(&item)) {
      v[i] = *d;
    } else if (auto* n = std::get_if<std::int64_t>(&item)) {
      v[i] = static_cast<double>(*n);
    } else {
      return false;
    }
  }
  constexpr double slack = 0.01;
  return v[0] >= -slack && v[1] >= -slack && v[2] <= width + slack && v[3] <= height + slack && v[0] < v[2] &&
         v[1] < v[3];
}

PdfResult<Done> check_strict(const PdfDocument& document) {
  for (std::size_t p = 0; p < document.pages.size(); ++p) {
    const PageState& page = document.pages[p];
    std::string where = "page " + std::to_string(p + 1);
    for (const char* key : {"TrimBox", "BleedBox", "ArtBox", "CropBox"}) {
      if (!box_inside(page.extra.find(key), page.width_pt, page.height_pt)) {
        return PdfError(std::string("The ") + key + " of " + where + " is not a box inside the page.");
      }
    }
    for (const auto& layer : page.layers) {
      for (const auto& operation : layer.operations) {
        if (operation.op == "k" || operation.op == "K") {
          return PdfError("CMYK colours cannot be printed under the document's sRGB output intent (" + where +
                          ").");
        }
      }
    }
  }
  return Done{};
}

std::string_view bytes_of(const std::vector<std::uint8_t>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// rgb and alpha are the compressed pixel and mask data (alpha empty without a mask).
void write_image(ObjectWriter& writer, int number, const ImageData& image, std::string_view rgb,
                 std::string_view alpha) {
  std::string size = "/Type/XObject/Subtype/Image/Width " + std::to_string(image.width) + "/Height " +
                     std::to_string(image.height) + "/BitsPerComponent 8/Filter/FlateDecode";
  if (image.alpha.empty()) {
    writer.write_stream(number, size + "/ColorSpace/DeviceRGB", rgb);
    return;
  }
  int mask = writer.reserve();
  writer.write_stream(number, size + "/ColorSpace/DeviceRGB/SMask " + reference(mask), rgb);
  writer.write_stream(mask, size + "/ColorSpace/DeviceGray", alpha);
}

// Half the machine's threads beside the rest of the program, else all but one; at least four
// (the jobs never run on more threads than the machine has).
unsigned compression_threads(SaveThreads threads) {
  const unsigned machine = std::thread::hardware_concurrency();
  if (threads == SaveThreads::waited_on) return std::max(4u, machine > 1 ? machine - 1 : 1u);
  return std::max(4u, machine / 2);
}

// Every picture's data and mask and every layer's content, compressed, in document order.
std::vector<std::string> compressed_streams(const PdfDocument& document, SaveThreads threads) {
  std::vector<std::function<std::string()>> jobs;
  for (const auto& placed : document.images) {
    const ImageData* image = placed.image.data.get();
    // A picture compressed ahead answers as soon as its thread is done; one whose thread could
    // not compress it is compressed here.
    auto ahead = [image](bool mask) -> const std::string* {
      if (!image->compressed || image->compressed->rgb().empty()) return nullptr;
      return mask ? &image->compressed->alpha() : &image->compressed->rgb();
    };
    jobs.emplace_back([image, ahead] {
      const std::string* done = ahead(false);
      return done ? *done : flate_compress(bytes_of(image->rgb));
    });
    jobs.emplace_back([image, ahead] {
      if (image->alpha.empty()) return std::string();
      const std::string* done = ahead(true);
      return done ? *done : flate_compress(bytes_of(image->alpha));
    });
  }
  for (const auto& page : document.pages) {
    for (const auto& layer : page.layers) {
      jobs.emplace_back([&layer] { return flate_compress(content_stream(layer)); });
    }
  }
  return run_compression_jobs(jobs, compression_threads(threads));
}

PdfResult<std::string> serialise(const PdfDocument& document, SaveThreads threads, CrossReferences form) {
  ObjectWriter writer("1.6", form);
  SaveStamp stamp = make_save_stamp();
  int catalog = writer.reserve(), pages = writer.reserve(), info = writer.reserve(),
      metadata = writer.reserve(), profile = writer.reserve(), resources = writer.reserve();

  std::string font_entries;
  for (std::size_t i = 0; i < document.fonts.size(); ++i) {
    auto written = write_font(writer, i, document.fonts[i]);
    if (!written) return written.error();
    font_entries += "/" + document.fonts[i].resource_name + " " + reference(written.value());
  }
  std::vector<std::string> streams = compressed_streams(document, threads);
  std::size_t next_stream = 0;
  std::string image_entries;
  for (const auto& placed : document.images) {
    int number = writer.reserve();
    write_image(writer, number, *placed.image.data, streams[next_stream], streams[next_stream + 1]);
    next_stream += 2;
    image_entries += "/" + placed.resource_name + " " + reference(number);
  }
  writer.begin_object(resources);
  writer.out() += "<<";
  if (!font_entries.empty()) writer.out() += "/Font<<" + font_entries + ">>";
  if (!image_entries.empty()) writer.out() += "/XObject<<" + image_entries + ">>";
  writer.out() += ">>";
  writer.end_object();

  std::string kids;
  for (std::size_t p = 0; p < document.pages.size(); ++p) {
    const PageState& page = document.pages[p];
    int page_object = writer.reserve();
    kids += reference(page_object) + " ";
    std::string contents;
    for (std::size_t l = 0; l < page.layers.size(); ++l) {
      int stream = writer.reserve();
      writer.write_stream(stream, "/Filter/FlateDecode", streams[next_stream++]);
      contents += reference(stream) + " ";
    }
    std::string annotations;
    for (const auto& link : document.links[p]) {
      int annotation = writer.reserve();
      std::string& out = writer.begin_object(annotation);
      // No print flag: links are for the screen and stay out of the printed page.
      out += "<</Type/Annot/Subtype/Link/Rect[" + number(link.rect.left) + " " + number(link.rect.bottom) +
             " " + number(link.rect.right) + " " + number(link.rect.top) + "]/Border[0 0 0]/A<</S/URI/URI";
      append_pdf_object(out, PdfString{uri_ascii(link.url), false});
      out += ">>>>";
      writer.end_object();
      annotations += reference(annotation) + " ";
    }
    std::string& out = writer.begin_object(page_object);
    std::string media = box(page.width_pt, page.height_pt);
    out += "<</Type/Page/Parent " + reference(pages) + "/MediaBox" + media + "/Resources " +
           reference(resources) + "/Contents[" + contents + "]";
    // PDF/X asks every page for a trim (or art) box; without one the page is the trim.
    if (!page.extra.find("TrimBox") && !page.extra.find("ArtBox")) out += "/TrimBox" + media;
    if (!annotations.empty()) out += "/Annots[" + annotations + "]";
    for (const auto& [key, value] : page.extra.entries) {
      append_pdf_object(out, PdfName{key});
      out += ' ';
      append_pdf_object(out, value);
    }
    out += ">>";
    writer.end_object();
  }

  writer.begin_object(pages);
  writer.out() += "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(document.pages.size()) + ">>";
  writer.end_object();

  writer.begin_object(info);
  writer.out() += "<<" + info_dictionary(document.info, stamp) + ">>";
  writer.end_object();
  // Left uncompressed so that tools which read only the metadata find it.
  writer.write_stream(metadata, "/Type/Metadata/Subtype/XML", xmp_metadata(document.info, stamp));
  writer.write_stream(profile, "/N 3/Alternate/DeviceRGB/Filter/FlateDecode",
                      flate_compress(output_intent_profile()));

  writer.begin_object(catalog);
  writer.out() += "<</Type/Catalog/Pages " + reference(pages) + "/Metadata " + reference(metadata) +
                  "/OutputIntents" + output_intents(profile) + ">>";
  writer.end_object();
  return writer.finish(catalog, info, stamp.document_id);
}

}  // namespace

PdfResult<std::string> save_pdf_document(PdfDocument& document, SaveThreads threads, CrossReferences form) {
  if (!document.open) return PdfError("The PDF document is no longer open.");
  if (document.pages.empty()) return PdfError("The PDF document has no pages.");
  try {
    // Text written beside the composition may have failed for want of memory; the document
    // then lacks it and is not written.
    settle_pending_drawing(document);
    if (document.unfinished) std::rethrow_exception(document.unfinished);
    if (document.strict_pdf_x) {
      if (auto checked = check_strict(document); !checked) return checked.error();
    }
    return serialise(document, threads, form);
  } catch (const std::bad_alloc&) {
    return PdfError(out_of_memory_text);
  } catch (const std::exception& e) {
    return PdfError(std::string("The PDF document could not be written: ") + e.what() + ".");
  }
}

}  // namespace sorvel::pdfwriter
