// The UDT API, served from the library loaded on first use.
//
// libudt measures the processor's clock while it is loaded: a static
// constructor of the library sleeps 100 ms. Linked as usual, every program
// that holds a UDT link somewhere pays that before its main, the client
// before its first window, although it needs UDT only for a video call.
// So nothing links the library: the functions of its API are defined here,
// each forwarding to the library's own, which is opened (and sleeps) the
// first time any of them is called. Its constants are defined here too,
// with the library's values (a test compares them).
//
// Every function of the API is here, not only the ones used today, so
// that a new use links. Should the library be missing, each call fails as
// the library fails a call (ERROR, INVALID_SOCK), and the reason is logged
// once.

#include <cstdlib>
#include <memory>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "runtime/logmaker/log.h"
#include "runtime/net/udt/udt_library.h"
#include "runtime/platform/shared_library.h"

namespace {

// Opened for the rest of the process: libudt's own threads may run until
// its end, past any owner we could give it.
const brx::platform::SharedLibrary* Library() {
  static const brx::platform::SharedLibrary* const library = [] {
    std::string why;
    std::unique_ptr<brx::platform::SharedLibrary> opened =
        brx::platform::SharedLibrary::Open(brx::net::udt::kUdtLibraryName, &why);
    if (opened == nullptr)
      LogWarnA("UDT: %s cannot be loaded: %s\n", brx::net::udt::kUdtLibraryName, why.c_str());
    return opened.release();
  }();
  return library;
}

// The library's own definition of `mangled`, or null when the library or
// the symbol is missing (logged).
template <typename Function>
Function Real(const char* mangled) {
  const brx::platform::SharedLibrary* library = Library();
  if (library == nullptr) return nullptr;
  auto symbol = library->Export<Function>(mangled);
  if (symbol == nullptr) LogWarnA("UDT: %s has no %s\n", brx::net::udt::kUdtLibraryName, mangled);
  return symbol;
}

}  // namespace

// Forwards UDT::name to the library's definition, whose symbol is
// `mangled`; `failed` is the result when there is none.
#define OMBRIX_UDT_FORWARD(result, name, mangled, failed, params, args) \
  result UDT::name params {                                             \
    static const auto real = Real<result(*) params>(mangled);           \
    if (real == nullptr) return failed;                                 \
    return real args;                                                   \
  }

const UDTSOCKET UDT::INVALID_SOCK = -1;
const int UDT::ERROR = -1;

const int CUDTException::SUCCESS = 0;
const int CUDTException::ECONNSETUP = 1000;
const int CUDTException::ENOSERVER = 1001;
const int CUDTException::ECONNREJ = 1002;
const int CUDTException::ESOCKFAIL = 1003;
const int CUDTException::ESECFAIL = 1004;
const int CUDTException::ECONNFAIL = 2000;
const int CUDTException::ECONNLOST = 2001;
const int CUDTException::ENOCONN = 2002;
const int CUDTException::ERESOURCE = 3000;
const int CUDTException::ETHREAD = 3001;
const int CUDTException::ENOBUF = 3002;
const int CUDTException::EFILE = 4000;
const int CUDTException::EINVRDOFF = 4001;
const int CUDTException::ERDPERM = 4002;
const int CUDTException::EINVWROFF = 4003;
const int CUDTException::EWRPERM = 4004;
const int CUDTException::EINVOP = 5000;
const int CUDTException::EBOUNDSOCK = 5001;
const int CUDTException::ECONNSOCK = 5002;
const int CUDTException::EINVPARAM = 5003;
const int CUDTException::EINVSOCK = 5004;
const int CUDTException::EUNBOUNDSOCK = 5005;
const int CUDTException::ENOLISTEN = 5006;
const int CUDTException::ERDVNOSERV = 5007;
const int CUDTException::ERDVUNBOUND = 5008;
const int CUDTException::ESTREAMILL = 5009;
const int CUDTException::EDGRAMILL = 5010;
const int CUDTException::EDUPLISTEN = 5011;
const int CUDTException::ELARGEMSG = 5012;
const int CUDTException::EINVPOLLID = 5013;
const int CUDTException::EASYNCFAIL = 6000;
const int CUDTException::EASYNCSND = 6001;
const int CUDTException::EASYNCRCV = 6002;
const int CUDTException::ETIMEOUT = 6003;
const int CUDTException::EPEERERR = 7000;
const int CUDTException::EUNKNOWN = -1;

OMBRIX_UDT_FORWARD(int, startup, "_ZN3UDT7startupEv", UDT::ERROR, (), ())
OMBRIX_UDT_FORWARD(int, cleanup, "_ZN3UDT7cleanupEv", UDT::ERROR, (), ())
OMBRIX_UDT_FORWARD(UDTSOCKET, socket, "_ZN3UDT6socketEiii", UDT::INVALID_SOCK,
                   (int af, int type, int protocol), (af, type, protocol))
OMBRIX_UDT_FORWARD(int, bind, "_ZN3UDT4bindEiPK8sockaddri", UDT::ERROR,
                   (UDTSOCKET u, const struct sockaddr* name, int namelen), (u, name, namelen))
OMBRIX_UDT_FORWARD(int, bind2, "_ZN3UDT5bind2Eii", UDT::ERROR, (UDTSOCKET u, UDPSOCKET udpsock),
                   (u, udpsock))
OMBRIX_UDT_FORWARD(int, listen, "_ZN3UDT6listenEii", UDT::ERROR, (UDTSOCKET u, int backlog),
                   (u, backlog))
OMBRIX_UDT_FORWARD(UDTSOCKET, accept, "_ZN3UDT6acceptEiP8sockaddrPi", UDT::INVALID_SOCK,
                   (UDTSOCKET u, struct sockaddr* addr, int* addrlen), (u, addr, addrlen))
OMBRIX_UDT_FORWARD(int, connect, "_ZN3UDT7connectEiPK8sockaddri", UDT::ERROR,
                   (UDTSOCKET u, const struct sockaddr* name, int namelen), (u, name, namelen))
OMBRIX_UDT_FORWARD(int, close, "_ZN3UDT5closeEi", UDT::ERROR, (UDTSOCKET u), (u))
OMBRIX_UDT_FORWARD(int, getpeername, "_ZN3UDT11getpeernameEiP8sockaddrPi", UDT::ERROR,
                   (UDTSOCKET u, struct sockaddr* name, int* namelen), (u, name, namelen))
OMBRIX_UDT_FORWARD(int, getsockname, "_ZN3UDT11getsocknameEiP8sockaddrPi", UDT::ERROR,
                   (UDTSOCKET u, struct sockaddr* name, int* namelen), (u, name, namelen))
OMBRIX_UDT_FORWARD(int, getsockopt, "_ZN3UDT10getsockoptEii6UDTOptPvPi", UDT::ERROR,
                   (UDTSOCKET u, int level, SOCKOPT optname, void* optval, int* optlen),
                   (u, level, optname, optval, optlen))
OMBRIX_UDT_FORWARD(int, setsockopt, "_ZN3UDT10setsockoptEii6UDTOptPKvi", UDT::ERROR,
                   (UDTSOCKET u, int level, SOCKOPT optname, const void* optval, int optlen),
                   (u, level, optname, optval, optlen))
OMBRIX_UDT_FORWARD(int, send, "_ZN3UDT4sendEiPKcii", UDT::ERROR,
                   (UDTSOCKET u, const char* buf, int len, int flags), (u, buf, len, flags))
OMBRIX_UDT_FORWARD(int, recv, "_ZN3UDT4recvEiPcii", UDT::ERROR,
                   (UDTSOCKET u, char* buf, int len, int flags), (u, buf, len, flags))
OMBRIX_UDT_FORWARD(int, sendmsg, "_ZN3UDT7sendmsgEiPKciib", UDT::ERROR,
                   (UDTSOCKET u, const char* buf, int len, int ttl, bool inorder),
                   (u, buf, len, ttl, inorder))
OMBRIX_UDT_FORWARD(int, recvmsg, "_ZN3UDT7recvmsgEiPci", UDT::ERROR,
                   (UDTSOCKET u, char* buf, int len), (u, buf, len))
OMBRIX_UDT_FORWARD(int64_t, sendfile,
                   "_ZN3UDT8sendfileEiRSt13basic_fstreamIcSt11char_traitsIcEERlli", UDT::ERROR,
                   (UDTSOCKET u, std::fstream& ifs, int64_t& offset, int64_t size, int block),
                   (u, ifs, offset, size, block))
OMBRIX_UDT_FORWARD(int64_t, recvfile,
                   "_ZN3UDT8recvfileEiRSt13basic_fstreamIcSt11char_traitsIcEERlli", UDT::ERROR,
                   (UDTSOCKET u, std::fstream& ofs, int64_t& offset, int64_t size, int block),
                   (u, ofs, offset, size, block))
OMBRIX_UDT_FORWARD(int64_t, sendfile2, "_ZN3UDT9sendfile2EiPKcPlli", UDT::ERROR,
                   (UDTSOCKET u, const char* path, int64_t* offset, int64_t size, int block),
                   (u, path, offset, size, block))
OMBRIX_UDT_FORWARD(int64_t, recvfile2, "_ZN3UDT9recvfile2EiPKcPlli", UDT::ERROR,
                   (UDTSOCKET u, const char* path, int64_t* offset, int64_t size, int block),
                   (u, path, offset, size, block))
OMBRIX_UDT_FORWARD(int, select, "_ZN3UDT6selectEiPSt3setIiSt4lessIiESaIiEES5_S5_PK7timeval",
                   UDT::ERROR,
                   (int nfds, UDSET* readfds, UDSET* writefds, UDSET* exceptfds,
                    const struct timeval* timeout),
                   (nfds, readfds, writefds, exceptfds, timeout))
OMBRIX_UDT_FORWARD(int, selectEx, "_ZN3UDT8selectExERKSt6vectorIiSaIiEEPS2_S5_S5_l", UDT::ERROR,
                   (const std::vector<UDTSOCKET>& fds, std::vector<UDTSOCKET>* readfds,
                    std::vector<UDTSOCKET>* writefds, std::vector<UDTSOCKET>* exceptfds,
                    int64_t msTimeOut),
                   (fds, readfds, writefds, exceptfds, msTimeOut))
OMBRIX_UDT_FORWARD(int, epoll_create, "_ZN3UDT12epoll_createEv", UDT::ERROR, (), ())
OMBRIX_UDT_FORWARD(int, epoll_add_usock, "_ZN3UDT15epoll_add_usockEiiPKi", UDT::ERROR,
                   (int eid, UDTSOCKET u, const int* events), (eid, u, events))
OMBRIX_UDT_FORWARD(int, epoll_add_ssock, "_ZN3UDT15epoll_add_ssockEiiPKi", UDT::ERROR,
                   (int eid, SYSSOCKET s, const int* events), (eid, s, events))
OMBRIX_UDT_FORWARD(int, epoll_remove_usock, "_ZN3UDT18epoll_remove_usockEii", UDT::ERROR,
                   (int eid, UDTSOCKET u), (eid, u))
OMBRIX_UDT_FORWARD(int, epoll_remove_ssock, "_ZN3UDT18epoll_remove_ssockEii", UDT::ERROR,
                   (int eid, SYSSOCKET s), (eid, s))
OMBRIX_UDT_FORWARD(int, epoll_wait, "_ZN3UDT10epoll_waitEiPSt3setIiSt4lessIiESaIiEES5_lS5_S5_",
                   UDT::ERROR,
                   (int eid, std::set<UDTSOCKET>* readfds, std::set<UDTSOCKET>* writefds,
                    int64_t msTimeOut, std::set<SYSSOCKET>* lrfds, std::set<SYSSOCKET>* wrfds),
                   (eid, readfds, writefds, msTimeOut, lrfds, wrfds))
OMBRIX_UDT_FORWARD(int, epoll_wait2, "_ZN3UDT11epoll_wait2EiPiS0_S0_S0_lS0_S0_S0_S0_", UDT::ERROR,
                   (int eid, UDTSOCKET* readfds, int* rnum, UDTSOCKET* writefds, int* wnum,
                    int64_t msTimeOut, SYSSOCKET* lrfds, int* lrnum, SYSSOCKET* lwfds, int* lwnum),
                   (eid, readfds, rnum, writefds, wnum, msTimeOut, lrfds, lrnum, lwfds, lwnum))
OMBRIX_UDT_FORWARD(int, epoll_release, "_ZN3UDT13epoll_releaseEi", UDT::ERROR, (int eid), (eid))
OMBRIX_UDT_FORWARD(int, getlasterror_code, "_ZN3UDT17getlasterror_codeEv", CUDTException::ESOCKFAIL,
                   (), ())
OMBRIX_UDT_FORWARD(const char*, getlasterror_desc, "_ZN3UDT17getlasterror_descEv",
                   "the UDT library cannot be loaded", (), ())
OMBRIX_UDT_FORWARD(int, perfmon, "_ZN3UDT7perfmonEiP8CPerfMonb", UDT::ERROR,
                   (UDTSOCKET u, TRACEINFO* perf, bool clear), (u, perf, clear))
OMBRIX_UDT_FORWARD(UDTSTATUS, getsockstate, "_ZN3UDT12getsockstateEi", NONEXIST, (UDTSOCKET u), (u))

std::string brx::net::udt::ErrorText(int code) {
  using Make = void (*)(void*, int, int, int);
  using Text = const char* (*)(void*);
  using Unmake = void (*)(void*);
  static const auto make = Real<Make>("_ZN13CUDTExceptionC1Eiii");
  static const auto text = Real<Text>("_ZN13CUDTException15getErrorMessageEv");
  static const auto unmake = Real<Unmake>("_ZN13CUDTExceptionD1Ev");
  if (make == nullptr || text == nullptr || unmake == nullptr)
    return "error " + std::to_string(code);
  // The library's own constructor, message and destructor, on storage of
  // the class's size: its members are called with the object first.
  alignas(CUDTException) unsigned char storage[sizeof(CUDTException)];
  make(storage, code / 1000, code % 1000, 0);
  std::string message = text(storage);
  unmake(storage);
  return message;
}

UDT::ERRORINFO& UDT::getlasterror() {
  static const auto real = Real<UDT::ERRORINFO& (*)()>("_ZN3UDT12getlasterrorEv");
  // No error object can be made without the library; nothing calls this
  // before a call that would have loaded it.
  if (real == nullptr) std::abort();
  return real();
}
