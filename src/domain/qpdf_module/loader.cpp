#include "src/domain/qpdf_module/qpdf_functions.hpp"
#include "src/platform/shared_libraries.hpp"

namespace sorvel::domain {

namespace {

struct QpdfModule {
  const QpdfFunctions* table = nullptr;
};

Result<void> load_qpdf_module(QpdfModule& module) {
  using Entry = const QpdfFunctions* (*)();
  Entry entry = nullptr;
  auto failure =
      platform::load_functions({SORVEL_QPDF_MODULE}, {platform::function_slot(kQpdfModuleEntry, entry)});
  if (failure && failure->step == platform::LoadFailure::Step::Open) {
    const std::string why = failure->reason.empty() ? SORVEL_QPDF_MODULE : failure->reason;
    return make_error("the PDF library could not be loaded (" + why + ").");
  }
  if (failure) return make_error("the PDF library " SORVEL_QPDF_MODULE " is incomplete.");
  module.table = entry();
  return {};
}

// Loaded once and kept for the life of the process.
constinit platform::LazyLibrary<QpdfModule> qpdf_library{load_qpdf_module};

}  // namespace

Result<const QpdfFunctions*> qpdf_functions() {
  const QpdfModule* module = qpdf_library.functions();
  if (!module) return make_error(qpdf_library.problem());
  return module->table;
}

}  // namespace sorvel::domain
