#include "runtime/platform/shared_library.h"

#include <dlfcn.h>

namespace brx::platform {

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& path_or_name,
                                                   std::string* why) {
  void* handle = dlopen(path_or_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (why != nullptr) {
      const char* error = dlerror();
      *why = error ? error : "unknown reason";
    }
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

SharedLibrary::~SharedLibrary() { dlclose(handle_); }

void* SharedLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace brx::platform
