// A PDF document as callers build it: pages, each with ordered layers, each layer an ordered
// list of content operations that callers append to and count. Lengths are PDF points
// (1/72 inch); callers that think in millimetres convert with mm_to_pt.
//
// A document is shared by the parts of a composition but borrowed by one operation at a time;
// it is not safe to use from two threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdfwriter/objects/cross_references.hpp"
#include "pdfwriter/objects/pdf_objects.hpp"
#include "pdfwriter/pdf_result.hpp"

namespace sorvel::pdfwriter {

inline constexpr double points_per_mm = 2.834646;
inline constexpr double mm_to_pt(double mm) { return mm * points_per_mm; }

// An operator and its operands. An operation may also come written: `op` then holds one or
// more operations as the content stream takes them (operands, operator, a line end between
// two), `operands` is empty, and it sets no colour.
struct ContentOperation {
  std::string op;
  std::vector<PdfObject> operands;
};

struct PdfLayer {
  std::string name;
  std::vector<ContentOperation> operations;

  std::size_t operation_count() const { return operations.size(); }
};

struct PdfPageRef {
  std::size_t index = 0;
};

struct PdfLayerRef {
  std::size_t page = 0;
  std::size_t layer = 0;
};

struct PdfRect {
  double left = 0, bottom = 0, right = 0, top = 0;
};

// Title is always written; Author, Creator and Producer are left out when empty.
struct PdfDocumentInfo {
  std::string title;
  std::string author;
  std::string creator;
  std::string producer;
};

// The one switch callers turn on at creation. With it, saving refuses what the PDF/X-4
// conformance of the file cannot take and the writer cannot mend (CMYK colours under the sRGB
// output intent, page boxes outside the media box), instead of writing a file a printer rejects.
enum class DocumentFlag { strict_pdf_x };

class PdfDocument;
using SharedPdfDocument = std::shared_ptr<PdfDocument>;

struct NewPdfDocument {
  SharedPdfDocument document;
  PdfPageRef page;
  PdfLayerRef layer;
};

struct NewPdfPage {
  PdfPageRef page;
  PdfLayerRef layer;
};

// A document with its title and one page of the size, whose one layer has the name.
NewPdfDocument new_pdf_document(std::string title, double width_pt, double height_pt, std::string layer_name);
SharedPdfDocument create_pdf_document(std::string title, double width_pt, double height_pt,
                                      std::string layer_name);
// Releases everything the document holds; other holders of it see it closed.
void drop_pdf_document(SharedPdfDocument& document);
// The same, but what the document held is freed on a thread of its own: a large document takes
// a while to free, which its caller need not wait for.
void drop_pdf_document_aside(SharedPdfDocument& document);
bool is_open(const PdfDocument& document);

PdfResult<NewPdfPage> add_pdf_page(PdfDocument& document, double width_pt, double height_pt,
                                   std::string layer_name);
PdfResult<PdfLayerRef> add_pdf_layer(PdfDocument& document, PdfPageRef page, std::string layer_name);
std::size_t page_count(const PdfDocument& document);
std::size_t layer_count(const PdfDocument& document, PdfPageRef page);
// The layer's record, or null when the page or layer does not exist (or the document is closed).
PdfLayer* layer_record(PdfDocument& document, PdfLayerRef layer);

PdfDocumentInfo& document_info(PdfDocument& document);
void set_document_info(PdfDocument& document, std::string creator, std::string producer, std::string author);
// The creator is the product name.
void set_pdf_creator(PdfDocument& document);
void set_document_flag(PdfDocument& document, DocumentFlag flag);

// Entries merged into the page object when saving (TrimBox, BleedBox, ...); replaces an
// earlier extra dictionary of the page. Keys the writer owns (Type, Parent, MediaBox,
// Resources, Contents, Annots) are refused.
PdfResult<Done> set_page_extra_dictionary(PdfDocument& document, PdfPageRef page, PdfDictionary extra);

// A link annotation over the rectangle whose action opens the URL.
PdfResult<Done> add_link_annotation(PdfDocument& document, PdfPageRef page, PdfRect rect, std::string url);

// How many threads a save may take for compressing its streams: half the machine's beside the
// rest of the program (a preview drawn while the author writes), or all but one when the author
// waits on the file; four at least either way (a machine of four or fewer gives all it has).
enum class SaveThreads { beside_other_work, waited_on };

// The complete file, or an error whose display text says what stopped it.
PdfResult<std::string> save_pdf_document(PdfDocument& document,
                                         SaveThreads threads = SaveThreads::beside_other_work,
                                         CrossReferences form = CrossReferences::table);

// Texts written as content on a thread of their own, kept by the document until it goes: the
// texts end to end, each ending where `ends` says. An operation may stand for one of them
// (see written_elsewhere); it is saved as that text, and moves with the layer's operations
// like any other.
struct WrittenTexts {
  std::string text;
  std::vector<std::uint32_t> ends;
};
// A new, empty place for such texts; it stays where it is while the document is open, so that
// another thread may fill it while this one draws on.
WrittenTexts& new_written_texts(PdfDocument& document);
// The operation standing for text number `index` of `texts` (written there by the time the
// layer is saved).
ContentOperation written_elsewhere(const WrittenTexts& texts, std::uint32_t index);
// What an operation's operator is written as: its own `op`, or the text it stands for.
std::string_view operation_text(const ContentOperation& operation);

// Drawing a caller has begun on a thread of its own and not yet put on the layers. The
// document settles it (waits for it, and puts it in place) before anything that reads the
// layers or the fonts' glyph records: saving, dropping, destroying, and the glyph-record
// functions of pdf_fonts.hpp. Everything here runs on the document's own thread.
class PendingDrawing {
 public:
  virtual void settle() = 0;
  // The document is going: settle, and forget it.
  virtual void detach() = 0;

 protected:
  ~PendingDrawing() = default;
};
// One at a time; null removes it.
void set_pending_drawing(PdfDocument& document, PendingDrawing* pending);
void settle_pending_drawing(PdfDocument& document);
// The pending drawing could not be finished: saving the document fails with `failure`.
void mark_drawing_unfinished(PdfDocument& document, std::exception_ptr failure);

}  // namespace sorvel::pdfwriter
