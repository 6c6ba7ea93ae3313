// A game that hands the sending side's codec worker 60 moving pictures a
// second, at 1920x1080 (more than VP8 encodes in real time here) and at
// 640x480: the resident memory of the process each second, the age of each
// picture when its encoding is done (from the moment the game handed it
// over), and the share of the pictures that were dropped to keep up, which
// have no age and so must be read beside the ages.
//
// The picture scrolls a textured scene (coloured cells over gradients) by
// four pixels across and two down each frame, as a game's view moves, so
// every inter frame has motion to code. Each run is a process of its own,
// so that one peak does not hide the other; rounds alternate the sizes,
// and the summary gives the medians over the rounds.
//
// Target at 1920x1080: flat memory (the resident memory of a run's second
// half peaks no more than one raw picture above that of its first half:
// frames come and go a whole picture at a time, but nothing piles up),
// p95 age < 100 ms, drops reported.
//
//   video_backlog [seconds per run] [rounds]

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_stats.h"
#include "client/video/codec/video_en_decoder.h"
#include "tests/support/process_memory.h"

namespace {

using bench::LoadAverage;
using bench::Median;
using Clock = std::chrono::steady_clock;
constexpr int kFps = 60;
constexpr double kAgeTargetMs = 100;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes each encoded frame as it comes, as the video chat does, and notes
// how long ago the game handed its picture over.
class AgeWatcher : public VideoEnDecoder::VEDWatcher {
 public:
  explicit AgeWatcher(const std::vector<Clock::time_point>* pushed) : pushed_(pushed) {}
  void set_codec(VideoEnDecoder* codec) { codec_ = codec; }
  void OnVideoOutput(const std::wstring&) override {
    std::deque<std::unique_ptr<CodecFrame>> out;
    codec_->TakeOutput(&out);
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& f : out) {
      // The push of frame n happened before the worker could take it.
      if (f->counter < pushed_->size()) ages_.push_back(Ms(now - (*pushed_)[f->counter]));
    }
  }
  std::vector<double> ages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ages_;
  }

 private:
  const std::vector<Clock::time_point>* pushed_;
  VideoEnDecoder* codec_ = nullptr;
  std::mutex mutex_;
  std::vector<double> ages_;
};

// A scene wider and taller than the picture by one period each way, which
// the picture's window scrolls over; repeats with the periods, so the
// window can wrap around.
class ScrollingScene {
 public:
  static constexpr int kPeriod = 256;  // pixels, both ways

  ScrollingScene(int w, int h) : w_(w), h_(h), stride_(static_cast<size_t>(w + kPeriod) * 3) {
    texture_.resize(stride_ * kPeriod);
    for (int y = 0; y < kPeriod; ++y)
      for (int x = 0; x < w + kPeriod; ++x) {
        const int px = x % kPeriod;
        // One colour per 16x16 cell, spread by a hash, over gradients.
        uint32_t cell = static_cast<uint32_t>((px / 16) * 7919 + (y / 16) * 104729);
        cell = (cell ^ (cell >> 7)) * 2654435761u;
        uint8_t* p = &texture_[static_cast<size_t>(y) * stride_ + static_cast<size_t>(x) * 3];
        p[0] = static_cast<uint8_t>(((cell >> 8) & 0x7f) + px / 2);
        p[1] = static_cast<uint8_t>(((cell >> 16) & 0x7f) + y / 2);
        p[2] = static_cast<uint8_t>(((cell >> 24) & 0x7f) + ((px + y) & 0x7f));
      }
  }

  // Picture n into `out` (w * h * 3 bytes).
  void Draw(size_t n, uint8_t* out) const {
    const size_t dx = (4 * n) % kPeriod, dy = 2 * n;
    const size_t row_bytes = static_cast<size_t>(w_) * 3;
    for (int y = 0; y < h_; ++y) {
      const uint8_t* src = &texture_[((y + dy) % kPeriod) * stride_ + dx * 3];
      std::copy(src, src + row_bytes, out + static_cast<size_t>(y) * row_bytes);
    }
  }

 private:
  int w_, h_;
  size_t stride_;
  std::vector<uint8_t> texture_;
};

// What a run sends back to the parent.
struct Result {
  size_t pushed = 0, encoded = 0;
  uint64_t dropped = 0;
  double p50 = 0, p95 = 0, max = 0;
  size_t rss_min = 0, rss_max = 0, rss_peak = 0;
  // The highest of each second's samples in the first and second half.
  size_t rss_first_half = 0, rss_second_half = 0;
};

// One run, in this (child) process; prints its line.
bool Run(int w, int h, int seconds, Result* result) {
  const std::string load_before = LoadAverage();
  const size_t frames = static_cast<size_t>(seconds) * kFps;
  std::vector<Clock::time_point> pushed(frames);
  AgeWatcher watcher(&pushed);
  auto encoder = NewVideoEnDecoder(kCodecTypeWebM, &watcher, L"bench", true);
  if (!encoder) {
    std::printf("%dx%d: no encoder\n", w, h);
    return false;
  }
  watcher.set_codec(encoder.get());

  const ScrollingScene scene(w, h);
  std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 3);
  const auto interval = std::chrono::microseconds(1000000 / kFps);
  auto next = Clock::now();
  // Sampled once a second from the second second on, once the codec is
  // open: flat memory keeps these two close.
  size_t rss_min = SIZE_MAX, rss_max = 0, rss_first_half = 0, rss_second_half = 0;
  for (size_t n = 0; n < frames; ++n) {
    std::this_thread::sleep_until(next);  // the game's own pace
    next += interval;
    scene.Draw(n, picture.data());
    pushed[n] = Clock::now();
    encoder->PushFrame(0, kFps, static_cast<uint16_t>(w), static_cast<uint16_t>(h), picture.data(),
                       static_cast<uint32_t>(picture.size()));
    if (n % kFps == 0 && n >= kFps) {
      const size_t rss = ombrix::test::ResidentBytes();
      rss_min = std::min(rss_min, rss);
      rss_max = std::max(rss_max, rss);
      size_t& half = n < frames / 2 ? rss_first_half : rss_second_half;
      half = std::max(half, rss);
    }
  }
  const uint64_t dropped = encoder->dropped_frames();
  const size_t peak_queue = encoder->peak_queued_frames();
  encoder.reset();  // finishes what is queued or drops it, then stops
  std::vector<double> ages = watcher.ages();
  if (ages.empty()) {
    std::printf("%dx%d: nothing was encoded\n", w, h);
    return false;
  }
  const double first = ages.front();  // the encoder opens with it
  std::sort(ages.begin(), ages.end());
  if (rss_max == 0) rss_min = 0;
  *result = {frames,
             ages.size(),
             dropped,
             bench::Percentile(ages, 50),
             bench::Percentile(ages, 95),
             ages.back(),
             rss_min,
             rss_max,
             ombrix::test::PeakResidentBytes(),
             rss_first_half,
             rss_second_half};
  std::printf(
      "%4dx%-4d %zu frames in %d s: %zu encoded, %llu dropped (%.1f%%; queue at most %zu); "
      "age when encoded p50 %.1f ms, p95 %.1f ms, max %.1f ms (first %.1f ms); resident memory "
      "%zu-%zu MB each second, %zu MB peak; load average %s before, %s after\n",
      w, h, frames, seconds, ages.size(), static_cast<unsigned long long>(dropped),
      100.0 * static_cast<double>(dropped) / static_cast<double>(frames), peak_queue, result->p50,
      result->p95, result->max, first, rss_min >> 20, rss_max >> 20, result->rss_peak >> 20,
      load_before.c_str(), LoadAverage().c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string load_before = LoadAverage();
  std::printf(
      "video backlog: a game scrolling its view at %d frames a second, %d rounds of %d s per "
      "size, %ld CPUs\ntarget at 1920x1080: flat memory (no growth beyond one raw picture), p95 "
      "age < %.0f ms, drops reported\n",
      kFps, rounds, seconds, sysconf(_SC_NPROCESSORS_ONLN), kAgeTargetMs);
  std::fflush(stdout);
  const int sizes[][2] = {{1920, 1080}, {640, 480}};
  constexpr int kSizes = 2;
  std::vector<Result> results[kSizes];
  int failed = 0;
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < kSizes; ++k) {
      int fds[2];
      if (pipe(fds) != 0) return 1;
      // Forked before any thread exists, so each peak is its own.
      const pid_t child = fork();
      if (child == 0) {
        close(fds[0]);
        Result result;
        const bool ok = Run(sizes[k][0], sizes[k][1], seconds, &result);
        std::fflush(stdout);
        const bool sent = ok && write(fds[1], &result, sizeof(result)) == sizeof(result);
        _exit(sent ? 0 : 1);
      }
      close(fds[1]);
      Result result;
      const bool got = child > 0 && read(fds[0], &result, sizeof(result)) == sizeof(result);
      close(fds[0]);
      int status = 0;
      if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
          WEXITSTATUS(status) != 0 || !got) {
        ++failed;
        continue;
      }
      results[k].push_back(result);
    }
  }

  std::printf("\nmedians over the rounds:\n");
  bool met = failed == 0;
  for (int k = 0; k < kSizes; ++k) {
    const int w = sizes[k][0], h = sizes[k][1];
    if (results[k].empty()) {
      std::printf("%4dx%-4d no run finished\n", w, h);
      met = false;
      continue;
    }
    std::vector<double> p50, p95, drop_share, spread, growth;
    for (const Result& r : results[k]) {
      p50.push_back(r.p50);
      p95.push_back(r.p95);
      drop_share.push_back(100.0 * static_cast<double>(r.dropped) / static_cast<double>(r.pushed));
      spread.push_back(static_cast<double>(r.rss_max - r.rss_min) / (1 << 20));
      growth.push_back(
          (static_cast<double>(r.rss_second_half) - static_cast<double>(r.rss_first_half)) /
          (1 << 20));
    }
    const double raw_mb = static_cast<double>(w) * h * 3 / (1 << 20);
    const double worst_spread = *std::max_element(spread.begin(), spread.end());
    const double worst_growth = *std::max_element(growth.begin(), growth.end());
    std::printf(
        "%4dx%-4d age when encoded p50 %.1f ms, p95 %.1f ms; dropped %.1f%% of the pictures; "
        "resident memory spread %.0f MB, second half's peak %+.0f MB on the first's (one raw "
        "picture: %.0f MB)",
        w, h, Median(p50), Median(p95), Median(drop_share), worst_spread, worst_growth, raw_mb);
    if (w == 1920) {
      const bool flat = worst_growth <= raw_mb;
      const bool young = Median(p95) < kAgeTargetMs;
      met = met && flat && young;
      std::printf("; target: memory %s, p95 %s", flat ? "flat" : "NOT FLAT",
                  young ? "met" : "NOT MET");
    }
    std::printf("\n");
  }
  std::printf("load average %s before, %s after; target %s\n", load_before.c_str(),
              LoadAverage().c_str(), met ? "met" : "NOT MET");
  return failed == 0 ? 0 : 1;
}
