// The page interpreter on poppler's content interpreter: an output device that follows the
// marked-content sequences and reports every painted path, image and shown glyph run in page
// space, without drawing anything.
#include <GfxFont.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <XRef.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "src/domain/page_ink/page_device.hpp"

namespace sorvel::domain::page_ink {

namespace {

void append_utf8(std::string& out, Unicode u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    if (u >= 0xD800 && u <= 0xDFFF) return;
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x110000) {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// `g` applied, then `r`.
Transform then(const Transform& g, const Transform& r) {
  return {r.a * g.a + r.c * g.b, r.b * g.a + r.d * g.b,       r.a * g.c + r.c * g.d,
          r.b * g.c + r.d * g.d, r.a * g.e + r.c * g.f + r.e, r.b * g.e + r.d * g.f + r.f};
}

Transform ctm_of(const GfxState* state) {
  const double* m = state->getCTM();
  return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

// The advance the font gives a code, in thousandths of an em; none without a font.
std::optional<double> advance_of(GfxFont* font, CharCode code, int bytes) {
  if (!font) return std::nullopt;
  if (font->isCIDFont()) {
    char s[4];
    const int n = std::clamp(bytes, 1, 4);
    for (int i = 0; i < n; ++i) s[i] = static_cast<char>((code >> (8 * (n - 1 - i))) & 0xFF);
    return static_cast<GfxCIDFont*>(font)->getWidth(s, n) * 1000.0;
  }
  return static_cast<Gfx8BitFont*>(font)->getWidth(static_cast<unsigned char>(code & 0xFF)) * 1000.0;
}

std::optional<float> number_of(const Object& value) {
  if (!value.isNum()) return std::nullopt;
  return static_cast<float>(value.getNum());
}

// A Type 3 font's widths as its dictionary writes them: `FirstChar`, `Widths`, the descriptor's
// `MissingWidth` as the default, and the first number of `FontMatrix`. None when the dictionary
// cannot be read (a font written inline has no object of its own).
std::shared_ptr<const Type3Widths> read_type3_widths(XRef* xref, const GfxFont& font) {
  if (!xref || font.getID()->num < 0) return nullptr;
  const Object dict = xref->fetch(*font.getID());
  if (!dict.isDict()) return nullptr;
  auto widths = std::make_shared<Type3Widths>();
  const Object first = dict.dictLookup("FirstChar");
  if (first.isInt() && first.getInt() >= 0) widths->first_char = static_cast<std::uint32_t>(first.getInt());
  const Object list = dict.dictLookup("Widths");
  if (list.isArray()) {
    for (int i = 0; i < list.arrayGetLength(); ++i) widths->widths.push_back(number_of(list.arrayGet(i)));
  }
  const Object descriptor = dict.dictLookup("FontDescriptor");
  if (descriptor.isDict())
    widths->default_width = number_of(descriptor.dictLookup("MissingWidth")).value_or(0.0f);
  const Object matrix = dict.dictLookup("FontMatrix");
  if (matrix.isArray() && matrix.arrayGetLength() == 6) {
    if (auto a = number_of(matrix.arrayGet(0))) widths->font_matrix_a = *a;
  } else {
    widths->font_matrix_a = static_cast<float>(font.getFontMatrix()[0]);
  }
  return widths;
}

class ReportingDevice final : public OutputDev {
 public:
  explicit ReportingDevice(PageDevice& device) : device_(device) {}

  bool upsideDown() override { return true; }
  bool useDrawChar() override { return true; }
  bool interpretType3Chars() override { return false; }
  bool needNonText() override { return true; }
  // Shadings paint the clip, not a path: they are reported as nothing.
  bool useShadedFills(int) override { return true; }
  bool functionShadedFill(GfxState*, GfxFunctionShading*) override { return true; }
  bool axialShadedFill(GfxState*, GfxAxialShading*, double, double) override { return true; }
  bool radialShadedFill(GfxState*, GfxRadialShading*, double, double) override { return true; }
  bool gouraudTriangleShadedFill(GfxState*, GfxGouraudTriangleShading*) override { return true; }
  bool patchMeshShadedFill(GfxState*, GfxPatchMeshShading*) override { return true; }

  void startPage(int, GfxState*, XRef* xref) override {
    xref_ = xref;
    type3_.clear();
  }

  void beginMarkedContent(const char* name, Dict*) override { device_.begin_marked(name ? name : ""); }
  void endMarkedContent(GfxState*) override { device_.end_marked(); }

  void stroke(GfxState* state) override { painted(state); }
  void fill(GfxState* state) override { painted(state); }
  void eoFill(GfxState* state) override { painted(state); }

  void drawImageMask(GfxState* state, Object*, Stream*, int, int, bool, bool, bool) override { image(state); }
  void drawImage(GfxState* state, Object*, Stream*, int, int, GfxImageColorMap*, bool, const int*,
                 bool) override {
    image(state);
  }
  void drawMaskedImage(GfxState* state, Object*, Stream*, int, int, GfxImageColorMap*, bool, Stream*, int,
                       int, bool, bool) override {
    image(state);
  }
  void drawSoftMaskedImage(GfxState* state, Object*, Stream*, int, int, GfxImageColorMap*, bool, Stream*, int,
                           int, GfxImageColorMap*, bool) override {
    image(state);
  }

  void beginStringOp(GfxState*) override { run_.clear(); }
  void endStringOp(GfxState*) override {
    device_.glyph_run(run_);
    run_.clear();
  }
  void drawChar(GfxState* state, double x, double y, double, double, double, double, CharCode code, int bytes,
                const Unicode* u, int length) override {
    PlacedGlyph glyph;
    for (int i = 0; u && i < length; ++i) append_utf8(glyph.text, u[i]);
    GfxFont* font = state->getFont() ? &*state->getFont() : nullptr;
    glyph.code = static_cast<std::uint32_t>(code);
    if (font && font->getType() == fontType3) glyph.type3 = type3_widths(*font);
    // Without the Type 3 font's own widths, poppler's (already scaled by its matrix) stand in.
    if (!glyph.type3) glyph.advance = advance_of(font, code, bytes);
    // Glyph space in thousandths of an em into user space, then the current transform.
    const double* t = state->getTextMat();
    const double across = state->getFontSize() * state->getHorizScaling() / 1000.0;
    const double up = state->getFontSize() / 1000.0;
    const Transform glyph_to_user{t[0] * across, t[1] * across, t[2] * up, t[3] * up, x, y};
    glyph.to_page = then(glyph_to_user, ctm_of(state));
    run_.push_back(std::move(glyph));
  }

 private:
  void painted(GfxState* state) {
    const GfxPath* path = state->getPath();
    if (!path) return;
    std::vector<PathSegment> segments;
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
      const GfxSubpath* sub = path->getSubpath(i);
      const int n = sub->getNumPoints();
      if (n == 0) continue;
      segments.push_back({PathSegment::Kind::move, {sub->getX(0), sub->getY(0)}});
      for (int j = 1; j < n; ++j) {
        if (sub->getCurve(j) && j + 2 < n) {
          segments.push_back({PathSegment::Kind::cubic,
                              {sub->getX(j), sub->getY(j), sub->getX(j + 1), sub->getY(j + 1),
                               sub->getX(j + 2), sub->getY(j + 2)}});
          j += 2;
        } else {
          segments.push_back({PathSegment::Kind::line, {sub->getX(j), sub->getY(j)}});
        }
      }
      if (sub->isClosed()) segments.push_back({PathSegment::Kind::close, {}});
    }
    device_.path_painted(segments, ctm_of(state));
  }
  void image(GfxState* state) { device_.image_drawn(ctm_of(state)); }

  // Read once per font and page.
  std::shared_ptr<const Type3Widths> type3_widths(const GfxFont& font) {
    const Ref id = *font.getID();
    auto [at, fresh] = type3_.try_emplace({id.num, id.gen});
    if (fresh) at->second = read_type3_widths(xref_, font);
    return at->second;
  }

  PageDevice& device_;
  std::vector<PlacedGlyph> run_;
  XRef* xref_ = nullptr;
  std::map<std::pair<int, int>, std::shared_ptr<const Type3Widths>> type3_;
};

class PopplerPdf final : public InterpretedPdf {
 public:
  explicit PopplerPdf(std::string_view bytes) : bytes_(bytes) {
    doc_ = std::make_unique<PDFDoc>(
        new MemStream(bytes_.data(), 0, static_cast<Goffset>(bytes_.size()), Object(objNull)));
  }
  bool ok() const { return doc_->isOk(); }

  std::uint32_t page_count() const override {
    return static_cast<std::uint32_t>(std::max(0, doc_->getNumPages()));
  }

  PdfPageSize page_size(std::uint32_t page) const override {
    std::lock_guard lock(mutex_);
    Page* p = doc_->getPage(static_cast<int>(page));
    if (!p) return {};
    const int rotate = p->getRotate();
    if (rotate == 90 || rotate == 270) return {p->getCropHeight(), p->getCropWidth()};
    return {p->getCropWidth(), p->getCropHeight()};
  }

  void interpret(std::uint32_t page, PageDevice& device) const override {
    std::lock_guard lock(mutex_);
    ReportingDevice out(device);
    // As the page is drawn on screen: its visible box at 72 per inch, the annotations the
    // viewer shows drawn after the content.
    doc_->displayPage(&out, static_cast<int>(page), 72, 72, 0, false, true, false);
  }

 private:
  std::string bytes_;
  std::unique_ptr<PDFDoc> doc_;
  mutable std::mutex mutex_;
};

std::unique_ptr<InterpretedPdf> open_pdf(std::string_view bytes) {
  // poppler's settings live while some holder counts them (its GLib binding holds them per
  // document and drops them with its last one); this holder is kept for the life of the process.
  static std::once_flag once;
  std::call_once(once, [] { new GlobalParamsIniter([](ErrorCategory, Goffset, const char*) {}); });
  auto pdf = std::make_unique<PopplerPdf>(bytes);
  if (!pdf->ok()) return nullptr;
  return pdf;
}

}  // namespace

}  // namespace sorvel::domain::page_ink

extern "C" __attribute__((visibility("default"))) const sorvel::domain::page_ink::PageInterpreterFunctions*
sorvel_page_interpreter_functions() {
  static const sorvel::domain::page_ink::PageInterpreterFunctions table{&sorvel::domain::page_ink::open_pdf};
  return &table;
}
