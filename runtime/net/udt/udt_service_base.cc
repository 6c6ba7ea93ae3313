#include "runtime/net/udt/udt_service_base.h"

#include <memory>
#include <utility>

#include "runtime/base/thread.h"
#include "runtime/logmaker/log.h"
#include "runtime/net/net_address.h"

namespace brx::net::udt {

namespace {

constexpr char kThreadName[] = "brx.net.udt.UDTServiceBase:send_service_";
constexpr uint32_t kLastPort = 65534;

}  // namespace

UDTServiceBase::UDTServiceBase()
    : StreamServiceBase(kThreadName, std::make_unique<UDTIOWriteServiceImpl>()) {
  UDT::startup();
}

UDTServiceBase::~UDTServiceBase() {
  // Derived services have stopped; were one not to, there is nobody left
  // to tell.
  receiving_.store(false);
  StopServiceThreads();
  UDT::cleanup();
}

UDTSOCKET UDTServiceBase::NewSocket() {
  UDTSOCKET socket = UDT::socket(AF_INET, SOCK_STREAM, 0);
  if (socket == UDT::INVALID_SOCK) return socket;
  // UDT would otherwise share a UDP port with the process's other UDT
  // sockets, and a port search would never move past a taken port.
  bool reuse = false;
  UDT::setsockopt(socket, 0, UDT_REUSEADDR, &reuse, sizeof(reuse));
  // UDT's default linger makes a close with unsent data wait up to 180 s
  // for a peer that may never read it; every close here (stop, a failed
  // peer, a stalled write) means the data is no longer wanted. Accepted
  // sockets inherit it from the listener.
  linger no_linger{0, 0};
  UDT::setsockopt(socket, 0, UDT_LINGER, &no_linger, sizeof(no_linger));
  return socket;
}

bool UDTServiceBase::BindSocket(UDTSOCKET socket, uint16_t port, uint16_t first_port) {
  if (!MakeIPv4Address(bind_address_, port, &local_address_)) {
    LogWarnA("%s:%d:bad bind address %s\n", "brx::net::udt::UDTServiceBase::BindSocket", __LINE__,
             bind_address_.c_str());
    return false;
  }
  auto try_bind = [&](uint32_t p) {
    local_address_.sin_port = htons(static_cast<uint16_t>(p));
    return UDT::bind(socket, reinterpret_cast<sockaddr*>(&local_address_),
                     sizeof(local_address_)) != UDT::ERROR;
  };
  if (port != 0) return try_bind(port);
  // A failed bind leaves the UDT socket unbound, so the same socket tries on.
  for (uint32_t p = first_port; p <= kLastPort; ++p) {
    if (try_bind(p)) return true;
  }
  return false;
}

void UDTServiceBase::PrepareStreamSocket(UDTSOCKET socket) {
  bool blocking = false;
  UDT::setsockopt(socket, 0, UDT_RCVSYN, &blocking, sizeof(blocking));
  int timeout = UDTIOWriteServiceImpl::kSendTimeoutMs;
  UDT::setsockopt(socket, 0, UDT_SNDTIMEO, &timeout, sizeof(timeout));
}

void UDTServiceBase::Watch(io::ConnectionId connection, UDTSOCKET socket) {
  JoinFinished();
  // The receive thread sleeps in libudt until data comes, a bounded time
  // at most. Options are set before it starts: libudt takes them under the
  // lock a blocked receive holds.
  bool blocking = true;
  UDT::setsockopt(socket, 0, UDT_RCVSYN, &blocking, sizeof(blocking));
  int timeout = kWaitMs;
  UDT::setsockopt(socket, 0, UDT_RCVTIMEO, &timeout, sizeof(timeout));
  writer().Attach(connection, socket);
  auto receiver = std::make_unique<UDTReceiver>(
      *this, connection, socket, [this](io::ConnectionId c, int error) { Fail(c, error); });
  UDTReceiver* started = receiver.get();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    watched_[connection] = std::move(receiver);
  }
  // Started once it is in the table, so a connection that fails at once
  // is found and reported. Only a stop removes it from another thread, and
  // a stop never runs beside Watch.
  if (!started->Start()) Fail(connection, CUDTException::ETHREAD);
}

bool UDTServiceBase::CloseConnection(io::ConnectionId connection) {
  std::unique_ptr<UDTReceiver> receiver;  // another thread's, to stop here
  UDTReceiver* closing = nullptr;
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = watched_.find(connection);
    if (it == watched_.end()) return false;
    closing = it->second.get();
    if (closing->GetThreadId() == base::CurrentThreadId()) {
      // The receive thread itself, reporting its end: among the finished
      // ones from here on, so that a stop that comes before the report is
      // done joins it, never returns before it.
      finished_.push_back(std::move(it->second));
      hook = ending_hook_;
    } else {
      receiver = std::move(it->second);
    }
    watched_.erase(it);
  }
  if (hook) hook();
  writer().Detach(connection);
  ForgetConnection(connection);
  closing->RequestStop();
  // Closing wakes a receive or send blocked on the socket; libudt lets
  // them leave before the close returns.
  UDT::close(closing->socket());
  if (receiver) receiver->Stop();
  return true;
}

bool UDTServiceBase::ReadCountersForTesting(io::ConnectionId connection, UDT::TRACEINFO* counters) {
  UDTSOCKET socket = UDT::INVALID_SOCK;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = watched_.find(connection);
    if (it == watched_.end()) return false;
    socket = it->second->socket();
  }
  return UDT::perfmon(socket, counters, false) != UDT::ERROR;
}

void UDTServiceBase::JoinFinished() {
  std::vector<std::unique_ptr<UDTReceiver>> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished.swap(finished_);
  }
  for (auto& receiver : finished) receiver->Stop();
}

bool UDTServiceBase::StartServiceThreads() {
  bool started = StartWriter();
  receiving_.store(started);
  return started;
}

void UDTServiceBase::StopServiceThreads() {
  std::map<io::ConnectionId, std::unique_ptr<UDTReceiver>> receivers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    receivers.swap(watched_);
  }
  // Asked first and closed next, so no receiver reports the close, and
  // every blocked call wakes at once rather than at its time-out.
  for (auto& [connection, receiver] : receivers) receiver->RequestStop();
  writer().DetachAll();
  for (auto& [connection, receiver] : receivers) UDT::close(receiver->socket());
  StopWriter();
  for (auto& [connection, receiver] : receivers) receiver->Stop();
  JoinFinished();
  if (receiving_.exchange(false)) OnStop(0);
}

void UDTServiceBase::Fail(io::ConnectionId connection, int error) {
  if (CloseConnection(connection)) OnSocketError(connection, error);
}

}  // namespace brx::net::udt
