#pragma once

#include <memory>
#include <string>

namespace brx::platform {

// An outside shared object opened at run time (the edition library, the
// UDT library), its symbols kept to itself so that they never bind in
// place of ours. Closed when the object goes. Any thread.
class SharedLibrary {
 public:
  // Null when it cannot be opened; then `why`, when given, says why.
  static std::unique_ptr<SharedLibrary> Open(const std::string& path_or_name,
                                             std::string* why = nullptr);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of an export; null when there is none.
  void* Symbol(const char* name) const;
  template <typename Function>
  Function Export(const char* name) const {
    return reinterpret_cast<Function>(Symbol(name));
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace brx::platform
