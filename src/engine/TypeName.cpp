#include "engine/TypeName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace hearth::engine {

std::string PlainTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string full = status == 0 && demangled ? demangled.get() : type.name();
    // Drop template arguments, then every namespace qualifier.
    if (auto lt = full.find('<'); lt != std::string::npos) full.erase(lt);
    if (auto colon = full.rfind("::"); colon != std::string::npos) full.erase(0, colon + 2);
    return full;
}

}  // namespace hearth::engine
