// The pages of passage pictures: one typeset page rebuilt once per block, with everything but
// that block's drawing left out, all in one new document.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "src/domain/page_ink/passage_filter.hpp"
#include "src/domain/qpdf_module/pdf_in_memory.hpp"
#include "src/domain/qpdf_module/qpdf_functions.hpp"

namespace sorvel::domain::qpdf_module {

namespace {

struct Operation {
  std::vector<QPDFObjectHandle> operands;
  std::string op;
};

class OperationList final : public QPDFObjectHandle::ParserCallbacks {
 public:
  void handleObject(QPDFObjectHandle object) override {
    if (object.isOperator()) {
      ops.push_back({std::move(pending_), object.getOperatorValue()});
      pending_.clear();
    } else {
      pending_.push_back(object);
    }
  }
  void handleEOF() override {}
  std::vector<Operation> ops;

 private:
  std::vector<QPDFObjectHandle> pending_;
};

constexpr const char* kSuperseded = "Print update superseded";

}  // namespace

Result<std::string> passage_pages(std::string bytes, std::uint32_t page, const std::vector<std::string>& ids,
                                  const std::atomic<bool>* cancel) {
  const auto cancelled = [&] { return cancel && cancel->load(); };
  return qpdf_answer([&]() -> Result<std::string> {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("typeset.pdf", bytes.data(), bytes.size());
    // Resources and boxes a page inherits from the page tree go onto the page, which is copied alone.
    pdf.pushInheritedAttributesToPage();
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (page == 0 || page > pages.size()) return make_error("Print page unavailable");
    QPDFPageObjectHelper shown = pages[page - 1];
    QPDFObjectHandle dictionary = shown.getObjectHandle();
    OperationList list;
    shown.parseContents(&list);
    std::vector<page_ink::OperationHead> heads;
    heads.reserve(list.ops.size());
    for (Operation& op : list.ops) {
      page_ink::OperationHead head{op.op, std::nullopt};
      if (!op.operands.empty() && op.operands.front().isName()) {
        std::string name = op.operands.front().getName();
        head.first_name = name.empty() ? name : name.substr(1);  // without its "/"
      }
      heads.push_back(std::move(head));
    }

    QPDFObjectHandle node = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (const std::string& id : ids) {
      if (cancelled()) return make_error(kSuperseded);
      const auto kept = page_ink::passage_operations(heads, id);
      std::string content;
      for (std::size_t i = 0; i < list.ops.size(); ++i) {
        if (kept[i] == page_ink::Kept::drop) continue;
        if (kept[i] == page_ink::Kept::end_path) {
          content += "n\n";
          continue;
        }
        for (QPDFObjectHandle& operand : list.ops[i].operands) {
          content += operand.unparse();
          content += ' ';
        }
        content += list.ops[i].op;
        content += '\n';
      }
      QPDFObjectHandle copy = dictionary.shallowCopy();
      copy.replaceKey("/Parent", node);
      copy.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
      copy.removeKey("/Annots");
      kids.appendItem(pdf.makeIndirectObject(copy));
    }
    node.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    node.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(ids.size())));
    node.replaceKey("/Kids", kids);
    QPDFObjectHandle catalog = QPDFObjectHandle::newDictionary();
    catalog.replaceKey("/Type", QPDFObjectHandle::newName("/Catalog"));
    catalog.replaceKey("/Pages", node);
    pdf.getTrailer().replaceKey("/Root", pdf.makeIndirectObject(catalog));
    pdf.updateAllPagesCache();
    // Only what the new catalog reaches is written: the source's pages and tree are gone.
    return written_pdf(pdf);
  });
}

}  // namespace sorvel::domain::qpdf_module
