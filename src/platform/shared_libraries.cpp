/*
 * Turns a list of library names and function slots into filled pointers, or into a LoadFailure
 * that tells whether opening or finding failed.
 */
#include "src/platform/shared_libraries.hpp"

#include <dlfcn.h>

namespace sorvel::platform {

std::optional<LoadFailure> load_functions(std::initializer_list<const char*> sonames,
                                          std::initializer_list<FunctionSlot> functions) {
  void* library = nullptr;
  std::string reasons;
  for (const char* soname : sonames) {
    // RTLD_NOW resolves undefined functions here, so a missing one fails the load and not a later
    // call.
    library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library) break;
    if (const char* why = ::dlerror()) {
      if (!reasons.empty()) reasons += "; ";
      reasons += why;
    }
  }
  if (!library) return LoadFailure{LoadFailure::Step::Open, std::move(reasons)};
  for (const FunctionSlot& function : functions) {
    void* address = ::dlsym(library, function.name);
    if (!address) {
      // Clears slots already filled, so callers never see half a table.
      for (const FunctionSlot& filled : functions) filled.store(filled.slot, nullptr);
      return LoadFailure{LoadFailure::Step::Find, function.name};
    }
    function.store(function.slot, address);
  }
  return std::nullopt;
}

}  // namespace sorvel::platform
