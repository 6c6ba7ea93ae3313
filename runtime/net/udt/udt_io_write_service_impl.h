#pragma once

#include <udt/udt.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

#include "runtime/io/io_write_service.h"

namespace brx::net::udt {

// The UDT writer: finds the connection in its table and hands it the
// queued bytes, joined, in sends of a little under kPacketsPerSend full
// packets. libudt cuts each send into packets of its own, and its
// receiving side acknowledges at once when a packet is not full; else only
// on its 10 ms timer, and the sender's buffer then frees, and the reader
// gets its data, in bursts. On loopback, sends that end in a short packet
// after 8 to 22 full ones run about a third faster than 256 KiB sends, and
// two thirds faster than sends of full packets only; ending them one byte
// short costs no packet of its own.
//
// The sockets' send time-out is short, so a send waiting for room in a
// full buffer comes back often enough for the service to serve its other
// connections and to see a stop. A connection that makes no progress for
// the stall limit, or fails half-way, is closed, so the peer never gets
// half a frame glued to the next one (its receive thread then reports the
// connection closed). A connection no longer in the table fails.
class UDTIOWriteServiceImpl : public io::IOWriteService::IWriteServiceImpl {
 public:
  // The send time-out the services set on their sockets.
  static constexpr int kSendTimeoutMs = 100;
  // The packets of one send (about 23 KiB): the last one is a byte short
  // of full.
  static constexpr size_t kPacketsPerSend = 16;
  // The bytes of one packet when the connection's packet size cannot be
  // read: libudt's default (an MSS of 1500, less the IP, UDP and UDT
  // headers).
  static constexpr size_t kDefaultPacketPayload = 1456;
  // How long a connection may take nothing before it counts as dead.
  static constexpr int kStallTimeoutMs = 15000;

  // Any thread. The stall limit applies to stalls that start afterwards.
  void set_stall_timeout_ms(int ms) { stall_timeout_ms_.store(ms, std::memory_order_relaxed); }
  void Attach(io::ConnectionId connection, UDTSOCKET socket);
  void Detach(io::ConnectionId connection);
  void DetachAll();

  int WriteSome(io::ConnectionId connection, const iovec* parts, int count,
                size_t* written) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    UDTSOCKET socket;
    size_t payload;                     // bytes of one full packet
    Clock::time_point stalled_since{};  // zero while it takes bytes
  };
  // Sends the parts, in order, in sends of at most kPacketsPerSend packets;
  // returns 0 or a UDT error code.
  static int SendParts(UDTSOCKET socket, size_t payload, const iovec* parts, int count,
                       size_t* written);

  std::atomic<int> stall_timeout_ms_{kStallTimeoutMs};
  std::mutex mutex_;
  std::map<io::ConnectionId, Entry> sockets_;
};

}  // namespace brx::net::udt
