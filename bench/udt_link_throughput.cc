// UDT link throughput over loopback, side by side in the same run with a
// minimal program driving libudt directly with the same socket settings
// (the link's own limit: libudt itself) and with raw TCP (the machine's
// loopback bandwidth).
//
// The link is the real one: a UDTServiceClient sends framed messages to a
// UDTServiceServer, whose receive thread reassembles them and whose owner
// drains the queue on a thread of its own. The raw libudt program has one
// thread send the same framed bytes with UDT::send and another receive
// them with a blocking UDT::recv into a 1 MiB buffer; its sender connects
// as the link's client does, without blocking (after a blocking connect
// libudt often starts at a crawl).
//
// libudt gets its best at every message size. How it is given its bytes
// matters: its receiving side acknowledges at once a packet that is not
// full, else only every 10 ms, so sends of a few tens of KB that end in a
// short packet run fastest, whatever the message size. There are four
// ways: one blocking send per frame, as a minimal program does, and the
// frames back to back cut into sends of 16 KiB, of the link writer's size
// (a byte short of 16 packets) and of 64 KiB. A calibration pass measures
// every way a few rounds, interleaved, and the way with the best median
// is libudt's best for that size; only then are the link and that one way
// measured, interleaved, for the figures. Taking the fastest way afresh in
// every round would compare one figure of the link with the largest of
// four noisy figures, which is biased upwards against the link; choosing
// on rounds of its own and measuring afresh keeps the choice's luck out of
// the baseline.
//
// Targets: link >= 0.9 x libudt at its best at 16, 64 and 256 KiB
// messages, >= 1.0 x at 4 KiB.
//
// Every figure is measured in every round, the order turning by one from
// one round to the next so that no figure always runs on what another left
// behind; the medians are printed, with the load average.
//
// Beside the medians, the median count of packets libudt sent again in a
// run of each side: libudt's congestion control slows its sender for a
// while after each packet its receiving side finds missing (on loopback
// the kernel's UDP counters seldom show a drop: most go missing inside the
// process, or are overtaken), which costs a run a large part of its speed
// whoever drives libudt; a side that is slower with as few retransmissions
// is slower by its own costs.
//
//   udt_link_throughput [megabytes] [message KiB ...] [--only=link|libudt]
//                       [--way=per-frame|16K|link|64K] [--runs]
//
// (default 256 MiB per figure; 256, 64, 16 and 4 KiB.) --only measures
// one side alone, for counting it with perf stat or strace -c; --way
// skips the calibration and takes that way as libudt's; --runs prints
// every run.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_stats.h"
#include "runtime/net/udt/udt_service_client.h"
#include "runtime/net/udt/udt_service_server.h"

namespace {

using bench::Median;
using Clock = std::chrono::steady_clock;
using brx::io::ConnectionId;
using brx::io::QueuedMessage;

// The owner drains the queue when the receive thread tells it a batch
// came, as a GUI thread does on its posted message: it waits for the
// notice rather than spinning, so the harness takes no core from libudt's
// own threads.
//
// A busy machine can leave that thread unscheduled for tens of
// milliseconds, in which a stream of 4 KiB messages passes the default
// bound of waiting messages and the service would close the connection as
// flooding; the harness lifts the count, and the byte bound still holds.
class Sink : public brx::net::udt::UDTServiceServer {
 public:
  Sink() { SetQueueBound(SIZE_MAX, kDefaultMaxQueuedBytes); }
  ~Sink() override { Stop(); }
  std::atomic<uint64_t> bytes{0};
  std::atomic<int> accepted{0};

  // Waits up to `timeout` for a batch notice, then dispatches what came.
  void WaitAndDispatch(std::chrono::milliseconds timeout) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      notified_.wait_for(lock, timeout, [this] { return pending_; });
      pending_ = false;
    }
    DispatchMessages();
  }

 protected:
  void NotifyBatch() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_ = true;
    }
    notified_.notify_one();
  }
  void OnMessage(const QueuedMessage& m) override { bytes += m.length; }
  void OnStop(int) override {}
  void OnAccept(ConnectionId, const sockaddr*, int) override { accepted++; }
  void OnClose(ConnectionId, int error) override { closed = error; }

 public:
  std::atomic<int> closed{0};  // the error the connection closed with

 private:
  std::mutex mutex_;
  std::condition_variable notified_;
  bool pending_ = false;
};

class Source : public brx::net::udt::UDTServiceClient {
 public:
  Source() { SetConnectDelayForTesting(0); }
  ~Source() override { Stop(); }
  std::atomic<int> connected{-1};

 protected:
  void NotifyBatch() override {}
  void OnMessage(const QueuedMessage&) override {}
  void OnStop(int) override {}
  void OnConnect(int error) override { connected = error; }
  void OnClose(int) override {}
};

// One measurement: MiB/s (negative on failure) and the packets libudt
// sent again on the sending socket (-1 where there is none). libudt's
// congestion control slows its sender down for a while after every loss
// it is told of, so a run with losses is slower whatever drives libudt;
// the count tells such runs apart from the driver's own costs.
struct Run {
  double mib_s = -1;
  int64_t retransmits = -1;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool WaitFor(const std::function<bool()>& done, int seconds) {
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// MiB/s of the UDT link, or a negative value on failure. One thread
// produces the messages, as a codec thread does, waiting for room in the
// send queue rather than having messages dropped; the receiving owner
// drains its queue on a thread of its own whenever it is told of a batch,
// as a GUI thread does. Neither waits for the other, as libudt's sender
// and receiver do not.
Run MeasureLink(uint64_t total, uint32_t message_size) {
  Sink sink;
  Source source;
  if (!sink.Initial(0) || !source.Initial(0)) {
    fprintf(stderr, "link: a service did not start\n");
    return {};
  }
  source.Connect("127.0.0.1", sink.local_port());
  if (!WaitFor([&] { return source.connected.load() != -1; }, 10) || source.connected.load() != 0) {
    fprintf(stderr, "link: no connection (%d)\n", source.connected.load());
    return {};
  }
  // Timed from the moment the server has the connection, as libudt's
  // own reader is timed from its accept: a sender that starts while the
  // server is still taking the connection up loses packets in libudt's
  // slow start now and then, and libudt then crawls for the whole run.
  if (!WaitFor([&] { return sink.accepted.load() > 0; }, 10)) {
    fprintf(stderr, "link: the server did not accept\n");
    return {};
  }
  std::vector<uint8_t> body(message_size, 0x5a);
  const uint64_t messages = total / message_size;
  const uint64_t expected = messages * message_size;
  // What the producer keeps queued at most: a few frames, as libudt's
  // sender always has its next frame at hand.
  const size_t queued = std::max<size_t>(8u << 20, 4 * size_t{message_size});
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  std::atomic<bool> stop{false};
  auto start = Clock::now();
  std::thread owner([&] {
    while (!stop.load() && sink.bytes.load() < expected && Clock::now() < deadline)
      sink.WaitAndDispatch(std::chrono::milliseconds(10));
  });
  bool sent_all = true;
  for (uint64_t i = 0; i < messages && sent_all; ++i) {
    sent_all =
        source.WaitForRoom(source.connection(), queued - message_size, std::chrono::seconds(10)) &&
        source.SendMessage(source.connection(), body.data(), message_size);
  }
  if (!sent_all) stop = true;
  owner.join();
  auto elapsed = Clock::now() - start;
  if (sink.bytes.load() < expected) {
    fprintf(stderr, "link: %llu of %llu bytes arrived in %.1f s (%s; connection closed: %d)\n",
            static_cast<unsigned long long>(sink.bytes.load()),
            static_cast<unsigned long long>(expected), Seconds(elapsed),
            sent_all ? "all sent" : "no room to send", sink.closed.load());
    return {};
  }
  UDT::TRACEINFO counters{};
  int64_t retransmits =
      source.ReadCountersForTesting(source.connection(), &counters) ? counters.pktRetransTotal : -1;
  return {static_cast<double>(expected) / (1 << 20) / Seconds(elapsed), retransmits};
}

// Milliseconds Stop takes on a client with 16 MiB queued and in flight,
// and on the server it sends to; negative on failure. (The tests assert
// that a stop ends everything; how long it takes is measured here.)
std::pair<double, double> StopLatency() {
  Sink sink;
  if (!sink.Initial(0)) return {-1, -1};
  Source source;
  if (!source.Initial(0)) return {-1, -1};
  source.Connect("127.0.0.1", sink.local_port());
  if (!WaitFor([&] { return source.connected.load() != -1; }, 10) || source.connected.load() != 0)
    return {-1, -1};
  std::vector<uint8_t> body(64 << 10, 0x5a);
  for (int i = 0; i < 256; ++i)
    source.SendMessage(source.connection(), body.data(), static_cast<uint32_t>(body.size()));
  auto start = Clock::now();
  source.Stop();
  double client_ms = Seconds(Clock::now() - start) * 1000;
  start = Clock::now();
  sink.Stop();
  return {client_ms, Seconds(Clock::now() - start) * 1000};
}

// MiB/s of libudt driven directly, or a negative value on failure. The
// sockets get what the link's sockets get: no shared UDP port, no linger.
// With `piece` 0 each frame is one send; otherwise the frames, back to
// back, are handed over in sends of `piece` bytes wherever that cuts them.
// A send that libudt takes only in part is carried on from where it
// stopped.
Run MeasureRawUdt(uint64_t total, uint32_t message_size, size_t piece) {
  auto prepare = [](UDTSOCKET s) {
    bool reuse = false;
    UDT::setsockopt(s, 0, UDT_REUSEADDR, &reuse, sizeof(reuse));
    linger no_linger{0, 0};
    UDT::setsockopt(s, 0, UDT_LINGER, &no_linger, sizeof(no_linger));
  };
  UDTSOCKET listener = UDT::socket(AF_INET, SOCK_STREAM, 0);
  prepare(listener);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(a);
  if (UDT::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == UDT::ERROR ||
      UDT::listen(listener, 1) == UDT::ERROR ||
      UDT::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) == UDT::ERROR)
    return {};
  UDTSOCKET writer = UDT::socket(AF_INET, SOCK_STREAM, 0);
  prepare(writer);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  UDT::bind(writer, reinterpret_cast<sockaddr*>(&any), sizeof(any));
  // Connected without blocking, as the link's client connects, and then
  // switched to blocking calls: after a blocking connect libudt's sender
  // often starts at a crawl and takes seconds to recover, which would
  // handicap the baseline.
  bool blocking = false;
  UDT::setsockopt(writer, 0, UDT_RCVSYN, &blocking, sizeof(blocking));
  if (UDT::connect(writer, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == UDT::ERROR) return {};
  if (!WaitFor([&] { return UDT::getsockstate(writer) != CONNECTING; }, 10) ||
      UDT::getsockstate(writer) != CONNECTED)
    return {};
  blocking = true;
  UDT::setsockopt(writer, 0, UDT_RCVSYN, &blocking, sizeof(blocking));
  sockaddr_in peer{};
  int peer_length = sizeof(peer);
  UDTSOCKET reader = UDT::accept(listener, reinterpret_cast<sockaddr*>(&peer), &peer_length);
  if (reader == UDT::INVALID_SOCK) return {};
  const uint64_t frame = uint64_t{message_size} + 4;
  const uint64_t messages = total / message_size;
  const uint64_t expected = messages * frame;
  // About 1 MiB of whole frames, sent over and over.
  const uint64_t frames = std::max<uint64_t>(1, (1u << 20) / frame);
  std::vector<char> stream(frames * frame, 0x5a);
  auto start = Clock::now();
  std::thread write_thread([&] {
    uint64_t at = 0;  // into the stream buffer
    for (uint64_t sent = 0; sent < expected;) {
      uint64_t length = std::min(stream.size() - at, expected - sent);
      if (piece)
        length = std::min<uint64_t>(length, piece);
      else
        length = std::min(length, frame - at % frame);
      int n = UDT::send(writer, stream.data() + at, static_cast<int>(length), 0);
      if (n == UDT::ERROR) return;
      sent += static_cast<uint64_t>(n);
      at = (at + static_cast<uint64_t>(n)) % stream.size();
    }
  });
  std::vector<char> buffer(1 << 20);
  uint64_t received = 0;
  while (received < expected) {
    int n = UDT::recv(reader, buffer.data(), static_cast<int>(buffer.size()), 0);
    if (n == UDT::ERROR || n == 0) break;
    received += static_cast<uint64_t>(n);
  }
  auto elapsed = Clock::now() - start;
  write_thread.join();
  UDT::TRACEINFO counters{};
  int64_t retransmits =
      UDT::perfmon(writer, &counters, false) != UDT::ERROR ? counters.pktRetransTotal : -1;
  UDT::close(writer);
  UDT::close(reader);
  UDT::close(listener);
  if (received < expected) return {};
  return {static_cast<double>(messages * message_size) / (1 << 20) / Seconds(elapsed), retransmits};
}

// MiB/s of a plain loopback TCP stream, or a negative value on failure.
Run MeasureTcp(uint64_t total, uint32_t message_size) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(a);
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    return {};
  }
  int writer = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(writer, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return {};
  int reader = accept(listener, nullptr, nullptr);
  close(listener);
  std::vector<char> body(message_size + 4, 0x5a);
  uint64_t messages = total / message_size;
  uint64_t expected = messages * (message_size + 4);
  auto start = Clock::now();
  std::thread write_thread([&] {
    for (uint64_t i = 0; i < messages; ++i) {
      size_t done = 0;
      while (done < body.size()) {
        ssize_t n = send(writer, body.data() + done, body.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
      }
    }
  });
  std::vector<char> buffer(1 << 20);
  uint64_t received = 0;
  while (received < expected) {
    ssize_t n = recv(reader, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    received += static_cast<uint64_t>(n);
  }
  auto elapsed = Clock::now() - start;
  write_thread.join();
  close(writer);
  close(reader);
  if (received < expected) return {};
  return {static_cast<double>(messages * message_size) / (1 << 20) / Seconds(elapsed)};
}

constexpr int kRounds = 7;
// Rounds of the calibration pass, which only chooses libudt's way.
constexpr int kCalibrationRounds = 3;
// libudt's sends, beside one per frame: 16 KiB, the link writer's size
// and 64 KiB.
constexpr size_t kLinkPiece = brx::net::udt::UDTIOWriteServiceImpl::kPacketsPerSend *
                                  brx::net::udt::UDTIOWriteServiceImpl::kDefaultPacketPayload -
                              1;

struct Way {
  const char* name;
  size_t piece;  // 0: one send per frame
};
constexpr Way kWays[] = {
    {"per-frame", 0}, {"16K", 16 << 10}, {"link", kLinkPiece}, {"64K", 64 << 10}};

struct Figure {
  std::string name;
  std::function<Run(uint64_t, uint32_t)> measure;
  std::vector<double> runs;         // MiB/s
  std::vector<double> retransmits;  // per run, where counted
};

// Measures every figure `rounds` times, the order turning by one each
// round; a failed run is reported and counted in `failures`.
// round; a failed run is reported and counted in `failures`. With
// `print_runs`, every run is printed as it ends.
void MeasureInTurn(std::vector<Figure>& figures, int rounds, uint64_t total, uint32_t message_size,
                   bool print_runs, int* failures) {
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < figures.size(); ++i) {
      Figure& f = figures[(i + round) % figures.size()];
      Run run = f.measure(total, message_size);
      f.runs.push_back(run.mib_s);
      if (run.retransmits >= 0) f.retransmits.push_back(static_cast<double>(run.retransmits));
      if (print_runs)
        printf("  %u KiB %-16s %7.1f MiB/s, %lld packets sent again\n", message_size >> 10,
               f.name.c_str(), run.mib_s, static_cast<long long>(run.retransmits));
      if (run.mib_s < 0) {
        fprintf(stderr, "%u KiB: %s failed\n", message_size >> 10, f.name.c_str());
        ++*failures;
      }
    }
  }
}

Figure RawFigure(const Way& way) {
  size_t piece = way.piece;
  return {std::string("libudt ") + way.name,
          [piece](uint64_t t, uint32_t m) { return MeasureRawUdt(t, m, piece); }};
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t megabytes = 256;
  std::string only, way_name;
  bool print_runs = false;
  std::vector<uint32_t> sizes_kib;
  for (int i = 1, positional = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--only=", 0) == 0) {
      only = arg.substr(7);
      if (only != "link" && only != "libudt") {
        fprintf(stderr, "--only takes link or libudt\n");
        return 2;
      }
    } else if (arg == "--runs") {
      print_runs = true;
    } else if (arg.rfind("--way=", 0) == 0) {
      way_name = arg.substr(6);
      if (std::none_of(std::begin(kWays), std::end(kWays),
                       [&](const Way& w) { return way_name == w.name; })) {
        fprintf(stderr, "--way takes per-frame, 16K, link or 64K\n");
        return 2;
      }
    } else if (positional++ == 0) {
      megabytes = strtoull(arg.c_str(), nullptr, 10);
    } else {
      sizes_kib.push_back(static_cast<uint32_t>(strtoul(arg.c_str(), nullptr, 10)));
    }
  }
  if (sizes_kib.empty()) sizes_kib = {256, 64, 16, 4};
  UDT::startup();
  // libudt's blocking calls in the baseline have no time-out (libudt at
  // its plainest); a transfer that is stuck ends the run here.
  std::atomic<bool> finished{false};
  std::mutex watch_mutex;
  std::condition_variable watch_done;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(watch_mutex);
    if (!watch_done.wait_for(lock, std::chrono::minutes(30), [&] { return finished.load(); })) {
      fprintf(stderr, "a measurement is stuck: giving up\n");
      _exit(2);
    }
  });
  uint64_t total = megabytes << 20;
  const std::string load_before = bench::LoadAverage();
  int failures = 0;
  printf(
      "loopback, %llu MiB per figure, medians of %d rounds (MiB/s); libudt's way chosen by\n"
      "the best median of %d calibration rounds of each\n",
      static_cast<unsigned long long>(megabytes), kRounds, kCalibrationRounds);
  printf("%-9s %-30s %7s %7s %7s %9s %7s %s\n", "message", "calibration: per-frame 16K link 64K",
         "link", "libudt", "tcp", "link/udt", "target", "sent again: link libudt");
  for (uint32_t kib : sizes_kib) {
    const uint32_t message_size = kib << 10;
    // Warm-up: one short run of each side.
    if (only != "libudt") MeasureLink(total / 8, message_size);
    if (only != "link") MeasureRawUdt(total / 8, message_size, kLinkPiece);
    // libudt's best way for this size.
    std::string calibration;
    const Way* best_way = nullptr;
    if (only != "link") {
      if (!way_name.empty()) {
        for (const Way& w : kWays)
          if (way_name == w.name) best_way = &w;
        calibration = std::string("(chosen: ") + best_way->name + ")";
      } else {
        std::vector<Figure> ways;
        for (const Way& w : kWays) ways.push_back(RawFigure(w));
        MeasureInTurn(ways, kCalibrationRounds, total, message_size, print_runs, &failures);
        double best = -1;
        for (size_t i = 0; i < ways.size(); ++i) {
          double median = Median(ways[i].runs);
          char text[32];
          snprintf(text, sizeof text, "%s%.0f", i ? " " : "", median);
          calibration += text;
          if (median > best) best = median, best_way = &kWays[i];
        }
        calibration += std::string(" -> ") + best_way->name;
      }
    }
    std::vector<Figure> figures;
    if (only != "libudt") figures.push_back({"link", MeasureLink});
    if (best_way) figures.push_back(RawFigure(*best_way));
    if (only.empty()) figures.push_back({"tcp", MeasureTcp});
    MeasureInTurn(figures, kRounds, total, message_size, print_runs, &failures);
    auto find = [&](const char* prefix) -> const Figure* {
      for (const Figure& f : figures)
        if (f.name.rfind(prefix, 0) == 0) return &f;
      return nullptr;
    };
    auto median_of = [&](const char* prefix) {
      const Figure* f = find(prefix);
      return f ? Median(f->runs) : -1.0;
    };
    auto resent = [&](const char* prefix) {
      const Figure* f = find(prefix);
      return f ? Median(f->retransmits) : -1.0;
    };
    const double target = kib <= 4 ? 1.0 : 0.9;
    const double link = median_of("link"), udt = median_of("libudt");
    printf("%5u KiB %-30s %7.1f %7.1f %7.1f %9.3f %7.2f %9.0f %6.0f\n", kib, calibration.c_str(),
           link, udt, median_of("tcp"), link > 0 && udt > 0 ? link / udt : -1, target,
           resent("link"), resent("libudt"));
    fflush(stdout);
  }
  if (only != "libudt") {
    auto [client_stop, server_stop] = StopLatency();
    printf("stop with 16 MiB queued: client %.1f ms, server %.1f ms\n", client_stop, server_stop);
  }
  printf("load average: %s before, %s after\n", load_before.c_str(), bench::LoadAverage().c_str());
  UDT::cleanup();
  {
    std::lock_guard<std::mutex> lock(watch_mutex);
    finished = true;
  }
  watch_done.notify_all();
  watchdog.join();
  return failures ? 1 : 0;
}
