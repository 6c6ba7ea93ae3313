#pragma once

#include <udt/udt.h>

#include <atomic>
#include <functional>

#include "runtime/base/thread.h"
#include "runtime/io/queued_message.h"

namespace brx::io {
class IOStreamMessageQueue;
}

namespace brx::net::udt {

// One UDT connection's receive thread. It sleeps in a blocking receive
// until libudt has acknowledged data for it, reads straight into the
// connection's reassembly buffer (found through the queue) and queues the
// whole frames, telling the queue's owner once the batch is read.
//
// A blocking receive is woken once per acknowledged batch; libudt's epoll,
// by contrast, wakes its waiter on nearly every acknowledgement of any
// socket in the process, for a few KB each time.
//
// The socket's receive time-out (set by the service) bounds each wait, so
// the receiver sees a stop request and notices a peer that went silent
// even when nothing wakes it; closing the socket wakes it at once. The
// receiver never closes the socket: when the connection fails, the peer
// leaves (once what it sent is read) or the stream is corrupt (-1), it
// reports `ended` on its own thread and returns, unless a stop was
// requested first, in which case it returns without a word. Its owner
// joins it (Stop), never from the receiver's own thread.
class UDTReceiver : public base::ThreadRun {
 public:
  using Ended = std::function<void(io::ConnectionId connection, int error)>;

  // The least room made for each receive.
  static constexpr size_t kReceiveSize = 16 * 1024;

  UDTReceiver(io::IOStreamMessageQueue& queue, io::ConnectionId connection, UDTSOCKET socket,
              Ended ended);
  ~UDTReceiver() override;

  // Any thread: the receiver returns at its next wake without reporting.
  void RequestStop() { stop_requested_.store(true, std::memory_order_release); }

  io::ConnectionId connection() const { return connection_; }
  UDTSOCKET socket() const { return socket_; }

 protected:
  int Run() override;

 private:
  bool Stopping() const { return IsStopping() || stop_requested_.load(std::memory_order_acquire); }
  // True when libudt holds no more received data for the socket.
  bool Drained() const;

  io::IOStreamMessageQueue& queue_;
  const io::ConnectionId connection_;
  const UDTSOCKET socket_;
  const Ended ended_;
  std::atomic<bool> stop_requested_{false};
};

}  // namespace brx::net::udt
