#include <dlfcn.h>

#include "src/domain/qpdf_module/qpdf_functions.hpp"

namespace sorvel::domain {

Result<const QpdfFunctions*> qpdf_functions() {
  struct Loaded {
    const QpdfFunctions* table = nullptr;
    std::string problem;
  };
  // Loaded once and kept for the life of the process.
  static const Loaded loaded = [] {
    Loaded l;
    void* module = ::dlopen(SORVEL_QPDF_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = ::dlerror();
      l.problem = std::string("the PDF library could not be loaded (") + (why ? why : SORVEL_QPDF_MODULE) + ").";
      return l;
    }
    using Entry = const QpdfFunctions* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(module, kQpdfModuleEntry));
    if (!entry) {
      l.problem = "the PDF library " SORVEL_QPDF_MODULE " is incomplete.";
      return l;
    }
    l.table = entry();
    return l;
  }();
  if (!loaded.table) return make_error(loaded.problem);
  return loaded.table;
}

}  // namespace sorvel::domain
