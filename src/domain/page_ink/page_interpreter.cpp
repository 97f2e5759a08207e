/*
 * Loads the PDF interpreter module on demand and opens documents through its function table.
 * Opening first asks for the table, which makes the lazy library run the loader; the loader
 * resolves the one exported symbol and calls it to get the table. Failures travel back as error
 * results, so a missing module and unreadable bytes give different messages.
 */
#include "src/domain/page_ink/page_device.hpp"
#include "src/platform/shared_libraries.hpp"

namespace sorvel::domain::page_ink {

namespace {

struct InterpreterModule {
  const PageInterpreterFunctions* table = nullptr;
};

Result<void> load_interpreter(InterpreterModule& module) {
  using Entry = const PageInterpreterFunctions* (*)();
  Entry entry = nullptr;
  auto failure = platform::load_functions({SORVEL_PAGE_INTERPRETER_MODULE},
                                          {platform::function_slot(kPageInterpreterEntry, entry)});
  if (failure && failure->step == platform::LoadFailure::Step::Open) {
    // A load failure without a reason still names the module in the message.
    const std::string why = failure->reason.empty() ? SORVEL_PAGE_INTERPRETER_MODULE : failure->reason;
    return make_error("the PDF page reader could not be loaded (" + why + ").");
  }
  // The remaining failures come after the module was opened, such as a missing entry symbol.
  if (failure) return make_error("the PDF page reader " SORVEL_PAGE_INTERPRETER_MODULE " is incomplete.");
  module.table = entry();
  return {};
}

constinit platform::LazyLibrary<InterpreterModule> interpreter_library{load_interpreter};

}  // namespace

Result<const PageInterpreterFunctions*> page_interpreter() {
  const InterpreterModule* module = interpreter_library.functions();
  if (!module) return make_error(interpreter_library.problem());
  return module->table;
}

Result<std::shared_ptr<const InterpretedPdf>> open_interpreted_pdf(std::string_view bytes) {
  auto functions = page_interpreter();
  if (!functions) return std::move(functions).take_error();
  // The module's unique_ptr becomes shared ownership here; null means the bytes were rejected.
  std::shared_ptr<const InterpretedPdf> pdf = (*functions)->open(bytes);
  if (!pdf) return make_error("The typeset pages could not be opened.");
  return pdf;
}

}  // namespace sorvel::domain::page_ink
