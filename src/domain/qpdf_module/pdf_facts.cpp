// The facts of a PDF read by qpdf within the size and time budget.
#include "src/domain/qpdf_module/qpdf_functions.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <limits>
#include <stdexcept>
#include <utility>

namespace sorvel::domain::qpdf_module {

namespace {

using Clock = std::chrono::steady_clock;

struct OverBudget : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Every read of the parser passes here, so a file that would keep qpdf busy (a broken cross
// reference rebuilt by scanning, deep object chains) stops at the deadline.
class DeadlineSource : public BufferInputSource {
 public:
  DeadlineSource(const std::string& name, Buffer* buffer, Clock::time_point deadline)
      : BufferInputSource(name, buffer, false), deadline_(deadline) {}
  size_t read(char* buffer, size_t length) override {
    check();
    return BufferInputSource::read(buffer, length);
  }
  void seek(qpdf_offset_t offset, int whence) override {
    check();
    BufferInputSource::seek(offset, whence);
  }

 private:
  void check() {
    if (++calls_ % 64 == 0 && Clock::now() > deadline_) throw OverBudget("time");
  }
  Clock::time_point deadline_;
  std::uint64_t calls_ = 0;
};

PdfBox box_of(QPDFObjectHandle array) {
  PdfBox box;
  if (!array.isRectangle()) return box;
  auto r = array.getArrayAsRectangle();
  box = {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)};
  return box;
}

std::optional<std::string> info_text(QPDF& pdf, const char* key) {
  auto trailer = pdf.getTrailer();
  if (!trailer.hasKey("/Info")) return std::nullopt;
  auto info = trailer.getKey("/Info");
  if (!info.isDictionary() || !info.hasKey(key)) return std::nullopt;
  auto value = info.getKey(key);
  if (!value.isString()) return std::nullopt;
  return value.getUTF8Value();
}

// The answer of `read` on the parsed document, or the error its reading ends in.
template <class Read>
auto read_within_limits(std::string_view bytes, std::string_view name, const PdfReadLimits& limits, const Read& read)
    -> decltype(read(std::declval<QPDF&>(), Clock::time_point{})) {
  if (bytes.size() > limits.max_bytes) {
    return make_error("The PDF is too large to read here (" + std::to_string(bytes.size() >> 20) +
                      " MB; at most " + std::to_string(limits.max_bytes >> 20) + " MB).");
  }
  // The largest budget stands for none.
  const auto deadline = limits.budget == std::chrono::milliseconds::max() ? Clock::time_point::max()
                                                                          : Clock::now() + limits.budget;
  try {
    Buffer buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())), bytes.size());
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processInputSource(std::make_shared<DeadlineSource>(std::string(name), &buffer, deadline));
    return read(pdf, deadline);
  } catch (const OverBudget&) {
    return make_error("Reading the PDF took too long; the file may be damaged.");
  } catch (const std::exception& e) {
    return make_error("The PDF could not be read: " + std::string(e.what()));
  } catch (...) {
    return make_error("The PDF could not be read.");
  }
}

}  // namespace

Result<PdfFacts> read_pdf_facts(std::string_view bytes, std::string_view name, const PdfReadLimits& limits) {
  return read_within_limits(bytes, name, limits, [&](QPDF& pdf, Clock::time_point deadline) -> Result<PdfFacts> {
    PdfFacts facts;
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    facts.page_count = static_cast<std::uint32_t>(pages.size());
    for (auto& page : pages) {
      if (facts.pages.size() >= limits.max_pages_described) break;
      if (Clock::now() > deadline) throw OverBudget("time");
      PdfPageBoxes boxes;
      boxes.media = box_of(page.getMediaBox());
      boxes.trim = box_of(page.getTrimBox());
      boxes.bleed = box_of(page.getBleedBox());
      facts.pages.push_back(boxes);
    }
    facts.title = info_text(pdf, "/Title");
    facts.author = info_text(pdf, "/Author");
    if (facts.page_count == 0) return make_error(std::string(kPdfNoPages));
    return facts;
  });
}

Result<std::uint32_t> read_pdf_page_count(std::string_view bytes, std::string_view name,
                                          const PdfReadLimits& limits) {
  return read_within_limits(bytes, name, limits, [](QPDF& pdf, Clock::time_point) -> Result<std::uint32_t> {
    // The tree's root counts the pages below it: only that one object is read, not every page.
    // A root that cannot hold what it counts (no kids, more kids than pages, itself among them)
    // is refused as a damaged tree is.
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    if (!root.isDictionaryOfType("/Pages")) return make_error("The PDF could not be read: it has no page tree.");
    QPDFObjectHandle count = root.getKey("/Count"), kids = root.getKey("/Kids");
    if (!count.isInteger() || !kids.isArray() || count.getIntValue() > std::numeric_limits<std::uint32_t>::max())
      return make_error("The PDF could not be read: its page tree does not count its pages.");
    if (count.getIntValue() <= 0) return make_error(std::string(kPdfNoPages));
    if (kids.getArrayNItems() == 0 || kids.getArrayNItems() > count.getIntValue())
      return make_error("The PDF could not be read: its page tree does not count its pages.");
    for (QPDFObjectHandle kid : kids.getArrayAsVector())
      if (!kid.isIndirect() || kid.getObjGen() == root.getObjGen())
        return make_error("The PDF could not be read: its page tree holds itself or a page that is not an object.");
    return static_cast<std::uint32_t>(count.getIntValue());
  });
}

}  // namespace sorvel::domain::qpdf_module
