#include "runtime/net/udt/udt_receiver.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "runtime/io/io_monitor_service.h"
#include "runtime/io/io_stream_message_queue.h"
#include "runtime/io/reassembly_buffer.h"
#include "runtime/io/stream_framing.h"

namespace brx::net::udt {

namespace {

constexpr char kThreadName[] = "brx.net.udt.UDTReceiver";

// The owner hears of a long burst of small messages once per this many,
// not only at its end, so it starts on them long before the receive
// queue's bound.
constexpr size_t kNotifyEvery = 64;

bool IsGone(UDTSTATUS state) {
  return state == BROKEN || state == CLOSING || state == CLOSED || state == NONEXIST;
}

}  // namespace

UDTReceiver::UDTReceiver(io::IOStreamMessageQueue& queue, io::ConnectionId connection,
                         UDTSOCKET socket, Ended ended)
    : ThreadRun(kThreadName),
      queue_(queue),
      connection_(connection),
      socket_(socket),
      ended_(std::move(ended)) {}

UDTReceiver::~UDTReceiver() { Stop(); }

bool UDTReceiver::Drained() const {
  int32_t waiting = 0;
  int length = sizeof(waiting);
  return UDT::getsockopt(socket_, 0, UDT_RCVDATA, &waiting, &length) == UDT::ERROR || waiting <= 0;
}

int UDTReceiver::Run() {
  io::ReassemblyBuffer* buffer = queue_.GetReassemblyBuffer(connection_);
  if (!buffer) {
    if (!Stopping()) ended_(connection_, io::kErrorBadFrame);
    return 0;
  }
  size_t pushed = 0;
  auto tell = [&] {
    if (pushed) queue_.NotifyBatch();
    pushed = 0;
  };
  int error = 0;
  while (!Stopping()) {
    char* room = reinterpret_cast<char*>(buffer->Reserve(buffer->WantedReadSpace(kReceiveSize)));
    int space = static_cast<int>(
        std::min<size_t>(buffer->ReadLimit(), std::numeric_limits<int32_t>::max()));
    int n = UDT::recv(socket_, room, space, 0);
    if (n == UDT::ERROR || n == 0) {
      int code = n == 0 ? CUDTException::ECONNLOST : UDT::getlasterror_code();
      if (code == CUDTException::ETIMEOUT) {
        // Idle. A peer that vanished without a word is found by libudt's
        // own expiry, which marks the socket broken.
        if (!IsGone(UDT::getsockstate(socket_))) continue;
        code = CUDTException::ECONNLOST;
      }
      error = code;
      break;
    }
    buffer->Commit(static_cast<size_t>(n));
    if (!io::ParseBufferedFrames(queue_, connection_, *buffer, &pushed)) {
      error = io::kErrorBadFrame;
      break;
    }
    // A receive that did not fill its room took all there was; one that
    // did asks whether more waits before the owner is told.
    if (pushed && (pushed >= kNotifyEvery || n < space || Drained())) tell();
  }
  tell();
  if (error != 0 && !Stopping()) ended_(connection_, error);
  return 0;
}

}  // namespace brx::net::udt
