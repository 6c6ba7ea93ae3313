#include "runtime/net/udt/udt_io_write_service_impl.h"

#include <errno.h>

#include <algorithm>

namespace brx::net::udt {

namespace {

// The IP and UDP headers (28 bytes) and libudt's own (16).
constexpr int kPacketHeaderBytes = 44;

// libudt's packet payload on a connected socket: its MSS less the headers.
size_t PacketPayload(UDTSOCKET socket) {
  int mss = 0;
  int length = sizeof(mss);
  if (UDT::getsockopt(socket, 0, UDT_MSS, &mss, &length) == UDT::ERROR || mss <= kPacketHeaderBytes)
    return UDTIOWriteServiceImpl::kDefaultPacketPayload;
  return static_cast<size_t>(mss - kPacketHeaderBytes);
}

}  // namespace

void UDTIOWriteServiceImpl::Attach(io::ConnectionId connection, UDTSOCKET socket) {
  size_t payload = PacketPayload(socket);
  std::lock_guard<std::mutex> lock(mutex_);
  sockets_[connection] = Entry{socket, payload};
}

void UDTIOWriteServiceImpl::Detach(io::ConnectionId connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  sockets_.erase(connection);
}

void UDTIOWriteServiceImpl::DetachAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  sockets_.clear();
}

int UDTIOWriteServiceImpl::SendParts(UDTSOCKET socket, size_t payload, const iovec* parts,
                                     int count, size_t* written) {
  // One byte short of whole packets: the last packet of each send is not
  // full, which makes the receiving side acknowledge at once.
  const size_t most = kPacketsPerSend * payload - 1;
  for (int i = 0; i < count; ++i) {
    const char* data = static_cast<const char*>(parts[i].iov_base);
    for (size_t done = 0; done < parts[i].iov_len;) {
      size_t length = std::min(parts[i].iov_len - done, most);
      int n = UDT::send(socket, data + done, static_cast<int>(length), 0);
      if (n <= 0) return n == 0 ? CUDTException::ETIMEOUT : UDT::getlasterror_code();
      done += static_cast<size_t>(n);
      *written += static_cast<size_t>(n);
    }
  }
  return 0;
}

int UDTIOWriteServiceImpl::WriteSome(io::ConnectionId connection, const iovec* parts, int count,
                                     size_t* written) {
  *written = 0;
  UDTSOCKET socket = UDT::INVALID_SOCK;
  size_t payload = kDefaultPacketPayload;
  Clock::time_point stalled_since;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sockets_.find(connection);
    if (it != sockets_.end()) {
      socket = it->second.socket;
      payload = it->second.payload;
      stalled_since = it->second.stalled_since;
    }
  }
  if (socket == UDT::INVALID_SOCK) return ENOTCONN;
  int code = SendParts(socket, payload, parts, count, written);
  int result = code == 0                                                             ? 0
               : code == CUDTException::ETIMEOUT || code == CUDTException::EASYNCSND ? EAGAIN
                                                                                     : EPIPE;
  auto now = Clock::now();
  bool stuck = false;
  if (result == EAGAIN && *written == 0) {
    if (stalled_since == Clock::time_point{}) stalled_since = now;
    stuck = now - stalled_since >
            std::chrono::milliseconds(stall_timeout_ms_.load(std::memory_order_relaxed));
  } else {
    stalled_since = {};
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sockets_.find(connection);
    if (it != sockets_.end()) it->second.stalled_since = stalled_since;
  }
  if (result == EPIPE || stuck) {
    // Half a frame may be out: the peer must not read on from there.
    UDT::close(socket);
    return stuck ? ETIMEDOUT : EPIPE;
  }
  return result;
}

}  // namespace brx::net::udt
