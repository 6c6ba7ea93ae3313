#pragma once

// The UDT API (udt/udt.h) is defined by udt_library.cc, which opens the
// library below on the first call and forwards every call to it: nothing
// links the library, so no program pays its load (a 100 ms clock
// measurement) before it holds a UDT link.
#include <udt/udt.h>

#include <string>

namespace brx::net::udt {

inline constexpr char kUdtLibraryName[] = "libudt.so.0";

// The library's text for a UDT error code (major * 1000 + minor), as its
// CUDTException gives it: an exception object made here would need the
// library's type information at link time.
std::string ErrorText(int code);

}  // namespace brx::net::udt
