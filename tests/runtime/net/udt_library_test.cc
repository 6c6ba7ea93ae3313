#include "runtime/net/udt/udt_library.h"

#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace brx::net::udt {
namespace {

bool UdtMapped() {
  return ombrix::test::ReadFile("/proc/self/maps").find("libudt.so") != std::string::npos;
}

// The library's clock measurement (a 100 ms sleep while it loads) is paid
// by a program only once it uses UDT; the constants defined in its stead
// are the library's own.
TEST(UdtLibraryTest, LoadsOnFirstUseAndItsConstantsAreTheLibrarys) {
  ASSERT_FALSE(UdtMapped());
  ASSERT_EQ(UDT::startup(), 0);
  EXPECT_TRUE(UdtMapped());
  UDTSOCKET socket = UDT::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(socket, UDT::INVALID_SOCK);
  EXPECT_EQ(UDT::getsockstate(socket), INIT);
  EXPECT_EQ(UDT::listen(socket, 1), UDT::ERROR);  // not bound
  EXPECT_EQ(UDT::getlasterror_code(), CUDTException::EUNBOUNDSOCK);
  EXPECT_EQ(UDT::close(socket), 0);
  EXPECT_EQ(UDT::close(socket), UDT::ERROR);
  EXPECT_EQ(UDT::getlasterror_code(), CUDTException::EINVSOCK);

  void* library = dlopen(kUdtLibraryName, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  const std::pair<const char*, const int*> constants[] = {
      {"_ZN3UDT12INVALID_SOCKE", &UDT::INVALID_SOCK},
      {"_ZN3UDT5ERRORE", &UDT::ERROR},
      {"_ZN13CUDTException7SUCCESSE", &CUDTException::SUCCESS},
      {"_ZN13CUDTException10ECONNSETUPE", &CUDTException::ECONNSETUP},
      {"_ZN13CUDTException9ENOSERVERE", &CUDTException::ENOSERVER},
      {"_ZN13CUDTException8ECONNREJE", &CUDTException::ECONNREJ},
      {"_ZN13CUDTException9ESOCKFAILE", &CUDTException::ESOCKFAIL},
      {"_ZN13CUDTException8ESECFAILE", &CUDTException::ESECFAIL},
      {"_ZN13CUDTException9ECONNFAILE", &CUDTException::ECONNFAIL},
      {"_ZN13CUDTException9ECONNLOSTE", &CUDTException::ECONNLOST},
      {"_ZN13CUDTException7ENOCONNE", &CUDTException::ENOCONN},
      {"_ZN13CUDTException9ERESOURCEE", &CUDTException::ERESOURCE},
      {"_ZN13CUDTException7ETHREADE", &CUDTException::ETHREAD},
      {"_ZN13CUDTException6ENOBUFE", &CUDTException::ENOBUF},
      {"_ZN13CUDTException5EFILEE", &CUDTException::EFILE},
      {"_ZN13CUDTException9EINVRDOFFE", &CUDTException::EINVRDOFF},
      {"_ZN13CUDTException7ERDPERME", &CUDTException::ERDPERM},
      {"_ZN13CUDTException9EINVWROFFE", &CUDTException::EINVWROFF},
      {"_ZN13CUDTException7EWRPERME", &CUDTException::EWRPERM},
      {"_ZN13CUDTException6EINVOPE", &CUDTException::EINVOP},
      {"_ZN13CUDTException10EBOUNDSOCKE", &CUDTException::EBOUNDSOCK},
      {"_ZN13CUDTException9ECONNSOCKE", &CUDTException::ECONNSOCK},
      {"_ZN13CUDTException9EINVPARAME", &CUDTException::EINVPARAM},
      {"_ZN13CUDTException8EINVSOCKE", &CUDTException::EINVSOCK},
      {"_ZN13CUDTException12EUNBOUNDSOCKE", &CUDTException::EUNBOUNDSOCK},
      {"_ZN13CUDTException9ENOLISTENE", &CUDTException::ENOLISTEN},
      {"_ZN13CUDTException10ERDVNOSERVE", &CUDTException::ERDVNOSERV},
      {"_ZN13CUDTException11ERDVUNBOUNDE", &CUDTException::ERDVUNBOUND},
      {"_ZN13CUDTException10ESTREAMILLE", &CUDTException::ESTREAMILL},
      {"_ZN13CUDTException9EDGRAMILLE", &CUDTException::EDGRAMILL},
      {"_ZN13CUDTException10EDUPLISTENE", &CUDTException::EDUPLISTEN},
      {"_ZN13CUDTException9ELARGEMSGE", &CUDTException::ELARGEMSG},
      {"_ZN13CUDTException10EINVPOLLIDE", &CUDTException::EINVPOLLID},
      {"_ZN13CUDTException10EASYNCFAILE", &CUDTException::EASYNCFAIL},
      {"_ZN13CUDTException9EASYNCSNDE", &CUDTException::EASYNCSND},
      {"_ZN13CUDTException9EASYNCRCVE", &CUDTException::EASYNCRCV},
      {"_ZN13CUDTException8ETIMEOUTE", &CUDTException::ETIMEOUT},
      {"_ZN13CUDTException8EPEERERRE", &CUDTException::EPEERERR},
      {"_ZN13CUDTException8EUNKNOWNE", &CUDTException::EUNKNOWN},
  };
  for (const auto& [symbol, ours] : constants) {
    const int* theirs = static_cast<const int*>(dlsym(library, symbol));
    ASSERT_NE(theirs, nullptr) << symbol;
    EXPECT_EQ(*ours, *theirs) << symbol;
  }
  dlclose(library);
  // The library's own text, as the client logs it.
  EXPECT_EQ(ErrorText(CUDTException::ENOSERVER), "Connection setup failure: connection time out.");
  EXPECT_EQ(UDT::cleanup(), 0);
}

}  // namespace
}  // namespace brx::net::udt
