#include "pdfwriter/pdf_document.hpp"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "pdfwriter/document_state.hpp"

namespace sorvel::pdfwriter {

namespace {

PdfLayer make_layer(std::string name) {
  PdfLayer layer;
  layer.name = std::move(name);
  return layer;
}

constexpr std::string_view closed_message = "The PDF document is no longer open.";

// An operation standing for a written text: a NUL (no content operation starts with one), the
// texts' address and the text's number; short enough to stay inside the string itself.
constexpr std::size_t written_marker_size = 1 + sizeof(const WrittenTexts*) + sizeof(std::uint32_t);

// Room for the operations of a page like the one before, and some over, so that a layer's
// operations seldom move as it grows (and seldom move again when the page is done).
std::size_t roomy(std::size_t operations) { return operations + operations / 8 + 16; }

// `layer`, a page's number `index`, is given room for what the same layer of the page before
// held.
void reserve_like(const PageState& previous, PdfLayer& layer, std::size_t index) {
  if (index < previous.layers.size() && !previous.layers[index].operations.empty())
    layer.operations.reserve(roomy(previous.layers[index].operations.size()));
}

}  // namespace

PageState* find_page(PdfDocument& document, PdfPageRef page) {
  if (!document.open || page.index >= document.pages.size()) return nullptr;
  return &document.pages[page.index];
}

NewPdfDocument new_pdf_document(std::string title, double width_pt, double height_pt,
                                std::string layer_name) {
  auto document = std::make_shared<PdfDocument>();
  document->info.title = std::move(title);
  auto first = add_pdf_page(*document, width_pt, height_pt, std::move(layer_name));
  return NewPdfDocument{std::move(document), first->page, first->layer};
}

SharedPdfDocument create_pdf_document(std::string title, double width_pt, double height_pt,
                                      std::string layer_name) {
  return new_pdf_document(std::move(title), width_pt, height_pt, std::move(layer_name)).document;
}

PdfDocument::~PdfDocument() {
  if (PendingDrawing* drawing = std::exchange(pending, nullptr)) drawing->detach();
}

WrittenTexts& new_written_texts(PdfDocument& document) { return document.written_texts.emplace_back(); }

ContentOperation written_elsewhere(const WrittenTexts& texts, std::uint32_t index) {
  ContentOperation operation;
  operation.op.assign(written_marker_size, '\0');
  const WrittenTexts* address = &texts;
  std::memcpy(operation.op.data() + 1, &address, sizeof address);
  std::memcpy(operation.op.data() + 1 + sizeof address, &index, sizeof index);
  return operation;
}

std::string_view operation_text(const ContentOperation& operation) {
  const std::string& op = operation.op;
  if (op.size() != written_marker_size || op[0] != '\0' || !operation.operands.empty()) return op;
  const WrittenTexts* texts = nullptr;
  std::uint32_t index = 0;
  std::memcpy(&texts, op.data() + 1, sizeof texts);
  std::memcpy(&index, op.data() + 1 + sizeof texts, sizeof index);
  if (index >= texts->ends.size()) return {};
  const std::uint32_t begin = index == 0 ? 0 : texts->ends[index - 1];
  return std::string_view(texts->text).substr(begin, texts->ends[index] - begin);
}

void set_pending_drawing(PdfDocument& document, PendingDrawing* pending) { document.pending = pending; }

void settle_pending_drawing(PdfDocument& document) {
  if (document.pending) document.pending->settle();
}

void mark_drawing_unfinished(PdfDocument& document, std::exception_ptr failure) {
  if (!document.unfinished) document.unfinished = std::move(failure);
}

namespace {

// A document being dropped waits for its drawing; that the drawing failed no longer matters.
void settle_before_dropping(PdfDocument& document) {
  try {
    settle_pending_drawing(document);
  } catch (...) {
  }
}

}  // namespace

void drop_pdf_document(SharedPdfDocument& document) {
  if (!document) return;
  // Other holders keep the object alive; what it held goes now.
  PdfDocument& d = *document;
  settle_before_dropping(d);
  d.open = false;
  std::vector<PageState>().swap(d.pages);
  std::vector<std::vector<LinkAnnotation>>().swap(d.links);
  std::deque<FontState>().swap(d.fonts);
  std::deque<WrittenTexts>().swap(d.written_texts);
  d.builtin_fonts = {};
  std::vector<PlacedImage>().swap(d.images);
  d.images_by_digest.clear();
  document.reset();
}

void drop_pdf_document_aside(SharedPdfDocument& document) {
  if (!document) return;
  PdfDocument& d = *document;
  settle_before_dropping(d);
  d.open = false;
  struct Held {
    std::vector<PageState> pages;
    std::vector<std::vector<LinkAnnotation>> links;
    std::deque<FontState> fonts;
    std::vector<PlacedImage> images;
    std::deque<WrittenTexts> written_texts;
  };
  Held held{std::move(d.pages), std::move(d.links), std::move(d.fonts), std::move(d.images),
            std::move(d.written_texts)};
  d.written_texts.clear();
  d.pages.clear();
  d.links.clear();
  d.fonts.clear();
  d.images.clear();
  d.builtin_fonts = {};
  d.images_by_digest.clear();
  document.reset();
  try {
    std::thread([gone = std::move(held)] {}).detach();
  } catch (const std::system_error&) {
    // No thread to be had: what the lambda held goes here, when it is destroyed.
  }
}

bool is_open(const PdfDocument& document) { return document.open; }

PdfResult<NewPdfPage> add_pdf_page(PdfDocument& document, double width_pt, double height_pt,
                                   std::string layer_name) {
  if (!document.open) return PdfError(std::string(closed_message));
  if (!(width_pt > 0) || !(height_pt > 0) || width_pt > 14400 || height_pt > 14400) {
    return PdfError("A PDF page must be between 0 and 14400 points wide and high.");
  }
  // A page is mostly written before the next is added: room it was given and did not use goes
  // back when it is much (a long book's pages hold millions of operations).
  if (!document.pages.empty())
    for (PdfLayer& layer : document.pages.back().layers)
      if (layer.operations.capacity() > roomy(layer.operations.size())) layer.operations.shrink_to_fit();
  PageState page;
  page.width_pt = width_pt;
  page.height_pt = height_pt;
  page.layers.push_back(make_layer(std::move(layer_name)));
  if (!document.pages.empty()) reserve_like(document.pages.back(), page.layers.back(), 0);
  document.pages.push_back(std::move(page));
  document.links.emplace_back();
  std::size_t index = document.pages.size() - 1;
  return NewPdfPage{PdfPageRef{index}, PdfLayerRef{index, 0}};
}

PdfResult<PdfLayerRef> add_pdf_layer(PdfDocument& document, PdfPageRef page, std::string layer_name) {
  PageState* state = find_page(document, page);
  if (!state) return PdfError("The PDF page does not exist.");
  state->layers.push_back(make_layer(std::move(layer_name)));
  if (page.index > 0 && page.index + 1 == document.pages.size())
    reserve_like(document.pages[page.index - 1], state->layers.back(), state->layers.size() - 1);
  return PdfLayerRef{page.index, state->layers.size() - 1};
}

std::size_t page_count(const PdfDocument& document) { return document.pages.size(); }

std::size_t layer_count(const PdfDocument& document, PdfPageRef page) {
  return page.index < document.pages.size() ? document.pages[page.index].layers.size() : 0;
}

PdfLayer* layer_record(PdfDocument& document, PdfLayerRef layer) {
  PageState* page = find_page(document, PdfPageRef{layer.page});
  if (!page || layer.layer >= page->layers.size()) return nullptr;
  return &page->layers[layer.layer];
}

PdfDocumentInfo& document_info(PdfDocument& document) { return document.info; }

void set_document_info(PdfDocument& document, std::string creator, std::string producer, std::string author) {
  document.info.creator = std::move(creator);
  document.info.producer = std::move(producer);
  document.info.author = std::move(author);
}

void set_pdf_creator(PdfDocument& document) { document.info.creator = "Sorvel"; }

void set_document_flag(PdfDocument& document, DocumentFlag flag) {
  switch (flag) {
    case DocumentFlag::strict_pdf_x:
      document.strict_pdf_x = true;
      break;
  }
}

PdfResult<Done> set_page_extra_dictionary(PdfDocument& document, PdfPageRef page, PdfDictionary extra) {
  PageState* state = find_page(document, page);
  if (!state) return PdfError("The PDF page does not exist.");
  static constexpr std::string_view owned[] = {"Type",      "Parent",   "MediaBox",
                                               "Resources", "Contents", "Annots"};
  for (const auto& [key, value] : extra.entries) {
    if (std::find(std::begin(owned), std::end(owned), key) != std::end(owned)) {
      return PdfError("The page entry /" + key + " is written by the PDF writer itself.");
    }
  }
  state->extra = std::move(extra);
  return Done{};
}

PdfResult<Done> add_link_annotation(PdfDocument& document, PdfPageRef page, PdfRect rect, std::string url) {
  if (!find_page(document, page)) return PdfError("The PDF page does not exist.");
  document.links[page.index].push_back(LinkAnnotation{rect, std::move(url)});
  return Done{};
}

}  // namespace sorvel::pdfwriter
