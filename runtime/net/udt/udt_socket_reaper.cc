#include "runtime/net/udt/udt_socket_reaper.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace brx::net::udt {

namespace {

using Clock = std::chrono::steady_clock;

// libudt gives up an unanswered connect after about 3 s; past this bound
// a socket still reported as connecting is one it no longer works on.
constexpr std::chrono::milliseconds kSettleLimit{5000};
// How often the sockets waiting to settle are looked at.
constexpr std::chrono::milliseconds kLookEvery{10};

class SocketReaper {
 public:
  ~SocketReaper() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // The process is ending. A socket still waiting is left to libudt,
    // which goes with the process: closed now, it could be the very close
    // mid-handshake that this reaper keeps from ending the process.
  }

  void Add(UDTSOCKET socket) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!stopping_) {
        waiting_.push_back({socket, Clock::now() + kSettleLimit});
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        return;
      }
    }
    UDT::close(socket);
  }

 private:
  struct Waiting {
    UDTSOCKET socket;
    Clock::time_point limit;
  };

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      if (waiting_.empty()) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        continue;
      }
      wake_.wait_for(lock, kLookEvery, [this] { return stopping_; });
      if (stopping_) break;
      // libudt is asked with the lock let go.
      std::vector<Waiting> looking;
      looking.swap(waiting_);
      lock.unlock();
      std::vector<Waiting> unsettled;
      const Clock::time_point now = Clock::now();
      for (const Waiting& w : looking) {
        if (UDT::getsockstate(w.socket) == CONNECTING && now < w.limit)
          unsettled.push_back(w);
        else
          UDT::close(w.socket);
      }
      lock.lock();
      waiting_.insert(waiting_.end(), unsettled.begin(), unsettled.end());
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Waiting> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

void CloseWhenSettled(UDTSOCKET socket) {
  if (socket == UDT::INVALID_SOCK) return;
  if (UDT::getsockstate(socket) != CONNECTING) {
    UDT::close(socket);
    return;
  }
  static SocketReaper reaper;
  reaper.Add(socket);
}

}  // namespace brx::net::udt
