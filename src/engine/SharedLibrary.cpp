#include "engine/SharedLibrary.h"

#include <dlfcn.h>

namespace hearth::engine {

SharedLibrary::SharedLibrary(std::initializer_list<const char*> files) {
    for (const char* file : files) {
        if ((mHandle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL))) {
            mFile = file;
            mError.clear();  // an earlier name's failure no longer matters
            return;
        }
        if (mError.empty()) mError = std::string("cannot open ") + file + ": " + ::dlerror();
    }
}

void* SharedLibrary::Symbol(const char* name) {
    if (!mHandle) return nullptr;
    void* p = ::dlsym(mHandle, name);
    if (!p && mError.empty()) mError = mFile + " lacks " + name;
    return p;
}

}  // namespace hearth::engine
