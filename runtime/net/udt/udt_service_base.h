#pragma once

#include <netinet/in.h>
#include <udt/udt.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/io/stream_service_base.h"
#include "runtime/net/udt/udt_io_write_service_impl.h"
#include "runtime/net/udt/udt_receiver.h"

namespace brx::net::udt {

// The common part of the framed UDT services: one receive thread per
// connection (UDTReceiver), which sleeps in a blocking receive and queues
// whole frames, and a send thread with the UDT writer.
//
// A connection that fails, closes or sends a corrupt stream is closed and
// reported through OnSocketError on its receive thread, once what it sent
// is queued. Stopping closes the watched sockets first: that is what wakes
// a blocked send or receive at once (each also gives up after about
// kWaitMs, so a stop never depends on it). UDT is started by the
// constructor and cleaned up by the destructor.
//
// Connections are named by generated ids (never reused), mapped to the
// UDT sockets inside the service.
class UDTServiceBase : public io::StreamServiceBase {
 public:
  // The first reassembly buffer: room for a few small messages per
  // receive.
  static constexpr uint32_t kReceiveSize = UDTReceiver::kReceiveSize;
  // Frames longer than this (16 MiB) close the connection.
  static constexpr uint32_t kMaxFrameLength = 16u << 20;
  // The longest single wait of a blocked receive or send: the bound on
  // noticing a stop or a peer that went away when nothing wakes it.
  static constexpr int kWaitMs = 100;

  UDTServiceBase();
  ~UDTServiceBase() override;

  // The local IPv4 address to bind (dotted text); empty for any address.
  // Call before Initial.
  void SetBindAddress(const std::string& address) { bind_address_ = address; }

  // How long a send may make no progress before the writer gives up on
  // the connection (UDTIOWriteServiceImpl::kStallTimeoutMs otherwise).
  void SetWriteStallTimeoutForTesting(int ms) { writer().set_stall_timeout_ms(ms); }
  // Runs on a receive thread that reports its connection's end, once the
  // connection is out of the table and before its socket is closed.
  void SetEndingHookForTesting(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_hook_ = std::move(hook);
  }
  // libudt's own counters of a watched connection (packets sent, lost,
  // sent again...), left running; false when the connection is not
  // watched. For benchmarks that tell libudt's congestion control apart
  // from the service's own costs.
  bool ReadCountersForTesting(io::ConnectionId connection, UDT::TRACEINFO* counters);
  const sockaddr_in& local_address() const { return local_address_; }
  uint16_t local_port() const { return ntohs(local_address_.sin_port); }

 protected:
  // The receive side has stopped (0), on the thread that stopped it.
  virtual void OnStop(int error) = 0;
  // A watched connection failed, closed or sent a corrupt stream (-1).
  // The connection is no longer watched and its socket is closed. The
  // connection's receive thread.
  virtual void OnSocketError(io::ConnectionId connection, int error) = 0;

  // A fresh UDT stream socket that will not share its UDP port with other
  // sockets of the process and that closes at once, dropping unsent data;
  // or UDT::INVALID_SOCK.
  static UDTSOCKET NewSocket();
  // Binds `socket` to the bind address and `port`, or when `port` is 0 to
  // the first free port from `first_port` to 65534. Fills local_address_.
  bool BindSocket(UDTSOCKET socket, uint16_t port, uint16_t first_port);
  // Gives a socket the short send time-out the writer expects, and
  // non-blocking receives, which also make a connect asynchronous.
  static void PrepareStreamSocket(UDTSOCKET socket);

  // Takes a connected socket into the send table and starts its receive
  // thread; the service owns the socket from here on.
  void Watch(io::ConnectionId connection, UDTSOCKET socket);
  // Stops watching and closes the socket, without a report; false when
  // the connection was not watched. From another thread it also waits for
  // the connection's receive thread to end.
  bool CloseConnection(io::ConnectionId connection);

  // Starts the send thread; receive threads start with each connection.
  bool StartServiceThreads();
  // Stops receiving and sending: every watched socket is closed (no
  // reports) and every thread joined, one reporting its connection's end
  // included (so no OnSocketError comes after); then OnStop(0) once, if
  // running.
  void StopServiceThreads();

  UDTIOWriteServiceImpl& writer() {
    return static_cast<UDTIOWriteServiceImpl&>(StreamServiceBase::writer());
  }

  std::string bind_address_;
  sockaddr_in local_address_{};

 private:
  // A receive thread reports that its connection ended.
  void Fail(io::ConnectionId connection, int error);
  // Joins the receive threads that ended on their own.
  void JoinFinished();

  std::mutex mutex_;  // guards watched_, finished_ and ending_hook_
  std::map<io::ConnectionId, std::unique_ptr<UDTReceiver>> watched_;
  std::vector<std::unique_ptr<UDTReceiver>> finished_;
  std::function<void()> ending_hook_;
  std::atomic<bool> receiving_{false};  // started and not yet stopped
};

}  // namespace brx::net::udt
