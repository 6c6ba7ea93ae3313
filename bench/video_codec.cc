// The codec worker, colour conversions included, against libvpx driven
// directly with the same settings, per frame, at 320x240, 640x480 and
// 1280x720; the conversions alone on each path this processor runs; and
// the command-line tools (vpxenc --rt, vpxdec) on the same frames.
//
// Targets, at 1280x720: the worker within 1.25x of libvpx alone, encoding
// and decoding; each conversion within 1 ms a frame on one core. (At the
// smaller sizes the worker's two thread hand-offs per frame weigh more;
// their ratios are printed as they are.)
//
// libvpx alone is given its best: the pictures are converted to I420
// beforehand and handed over in place, one thread, no queues, the packets
// kept in place. Both sides use the worker's settings (libvpx's defaults
// with the frame size, the bitrate and a 1/1000 time base; real-time
// deadline; one decoder thread) and both decode the same packets, which
// libvpx alone made. Each round runs every measurement, size after size,
// so that a change of load falls on all of them alike; the figures are
// medians over every frame of every round, the first frame of each run
// (codec set-up, key frame) left out.
//
// Both sides run their codec on the same CPU, one measurement after the
// other. On a virtual machine the same 720p packets decode at 1.7 ms a
// frame on one CPU and 2.6 ms on another, and a CPU's pace drifts from
// one tenth of a second to the next: with libvpx alone on the
// benchmark's thread and the worker on any other, a round compared two
// CPUs as much as two programs. So the benchmark's own thread stays on
// the CPU it started on, and each measurement (an encoding round, or one
// of three decoding passes a round: a pass is tens of milliseconds, an
// encoding round a second) puts libvpx alone, the worker's thread and
// libvpx after the conversion on the next CPU in turn. The worker is
// still handed its frames from another CPU, and pays for waking its
// thread there, as in a session.
//
// Worker: "per frame" pushes one frame and times it until its output is
// handed over (copy, queue, wake, convert, codec, copy); "pipelined"
// keeps the worker busy, as a session's steady stream does, and takes the
// total time over the frames: the encoder always finds the next picture
// waiting, the decoder gets each packet as soon as it took the one before.
//
// With --one-core the whole process (worker threads included) runs on the
// CPU it started on, so the worker's hand-offs wake no other CPU.
//
//   video_codec [frames per round] [rounds] [--one-core]

#include <sched.h>
#include <unistd.h>
#include <vpx/vp8cx.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_encoder.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_stats.h"
#include "client/video/codec/color_convert.h"
#include "client/video/codec/video_en_decoder.h"
#include "client/video/codec/video_en_decoder_webm.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::LoadAverage;
using bench::Median;
using ombrix::video::ConversionPath;

constexpr double kWorkerTarget = 1.25;  // worker / libvpx alone, at most
constexpr double kConvertTargetMs = 1;  // per 1280x720 frame, each way
constexpr uint16_t kFps = 30;
// Decoding passes per round and size, each side in turn: a pass costs
// tens of milliseconds where an encoding pass costs a second.
constexpr int kDecodePasses = 3;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Leaves out a run's first frame, then adds the rest to `all`.
void AddSteady(const std::vector<double>& run, std::vector<double>* all) {
  if (run.size() > 1) all->insert(all->end(), run.begin() + 1, run.end());
}

// A moving colour pattern: bars that slide a few pixels a frame over a
// gradient, so inter frames have real motion to code.
std::vector<uint8_t> MakeFrame(int w, int h, int n) {
  std::vector<uint8_t> f(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &f[(static_cast<size_t>(y) * w + x) * 3];
      const int bar = ((x + 4 * n) / 40) % 6;
      p[0] = static_cast<uint8_t>(bar & 1 ? 230 : (x * 255) / w);
      p[1] = static_cast<uint8_t>(bar & 2 ? 220 : (y * 255) / h);
      p[2] = static_cast<uint8_t>(bar & 4 ? 240 : ((x + y + n) & 0xff));
    }
  return f;
}

// The frames of one size, in both forms, and the packets libvpx alone
// made of them.
struct Material {
  int w = 0, h = 0;
  std::vector<std::vector<uint8_t>> bgr, i420, packets;
};

// Each output is taken and freed on the worker's thread as it comes, as a
// session's handler takes it there and sends it on (to the peer or the
// game) without waking another thread; a frame's time ends there, so the
// benchmark's own wake-up of its waiting thread is not counted.
class Waiter : public VideoEnDecoder::VEDWatcher {
 public:
  void set_drain(VideoEnDecoder* codec) { drain_ = codec; }
  // Called on the worker's thread with the count of outputs so far, after
  // each one, as a link's receive thread hands over the next frame.
  void set_next(std::function<void(int)> next) {
    std::lock_guard<std::mutex> lock(mutex_);
    next_ = std::move(next);
  }
  void OnVideoOutput(const std::wstring&) override {
    std::deque<std::unique_ptr<CodecFrame>> out;
    drain_->TakeOutput(&out);
    size_t bytes = 0;
    for (const auto& f : out) bytes += f->size;
    out.clear();
    const Clock::time_point now = Clock::now();
    std::function<void(int)> next;
    int ready = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_ += bytes;
      ready = ++ready_;
      delivered_ = now;
      next = next_;
    }
    cv_.notify_all();
    if (next) next(ready);
  }
  // When the `count`th output was handed over.
  Clock::time_point WaitFor(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return ready_ >= count; });
    return delivered_;
  }
  size_t bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }

 private:
  VideoEnDecoder* drain_ = nullptr;
  std::mutex mutex_;
  std::condition_variable cv_;
  int ready_ = 0;
  size_t bytes_ = 0;
  Clock::time_point delivered_;
  std::function<void(int)> next_;
};

struct Series {
  std::vector<double> encode, decode;              // ms per frame, every frame
  std::vector<double> encode_piped, decode_piped;  // ms per frame, one per round
  size_t encoded_bytes = 0;
};

// Where one measurement runs: the codec of each side (libvpx alone, the
// worker's thread, libvpx after the conversion) on `cpu`, the benchmark's
// own thread, which hands the worker its frames, on `home`.
class Placement {
 public:
  Placement(int home, int cpu) : home_(home), cpu_(cpu) {}

  // Runs `fn` on a thread of its own on `cpu`.
  template <typename F>
  void Run(F&& fn) const {
    std::thread t([&] {
      PinTo(cpu_);
      fn();
    });
    t.join();
  }
  // A worker whose thread runs on `cpu`: a thread starts with the mask of
  // the thread that made it.
  std::unique_ptr<VideoEnDecoder> MakeWorker(Waiter* wait, bool encode) const {
    PinTo(cpu_);
    auto codec = NewVideoEnDecoder(kCodecTypeWebM, wait, L"bench", encode);
    PinTo(home_);
    wait->set_drain(codec.get());
    return codec;
  }

  static bool PinTo(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof(set), &set) == 0;
  }

 private:
  const int home_, cpu_;
};

// A fresh worker fed one input at a time, each pushed once the output of
// the one before it came; adds the steady frames' times to `into` and
// returns the bytes of the outputs. A decoder's first packet reinitialises.
size_t WorkerOneAtATime(const Material& m, const std::vector<std::vector<uint8_t>>& inputs,
                        bool encode, const Placement& at, std::vector<double>* into) {
  Waiter wait;
  auto worker = at.MakeWorker(&wait, encode);
  std::vector<double> ms;
  for (size_t n = 0; n < inputs.size(); ++n) {
    const auto t0 = Clock::now();
    worker->PushFrame(!encode && n == 0, kFps, m.w, m.h, inputs[n].data(),
                      static_cast<uint32_t>(inputs[n].size()));
    ms.push_back(Ms(wait.WaitFor(static_cast<int>(n) + 1) - t0));
  }
  AddSteady(ms, into);
  return wait.bytes();
}

// The worker, one frame at a time and then pipelined, encoding the BGR
// frames.
void WorkerEncodeRound(const Material& m, const Placement& at, Series* s) {
  s->encoded_bytes = WorkerOneAtATime(m, m.bgr, true, at, &s->encode);

  // Pipelined; the first frame opens the codec and is left out. The
  // encoder's queue holds two pictures, so the game keeps one waiting
  // while one is coded: each push waits (asleep) for the frame two before
  // it, and none is dropped.
  Waiter wait;
  auto encoder = at.MakeWorker(&wait, true);
  const int n_frames = static_cast<int>(m.bgr.size());
  encoder->PushFrame(0, kFps, m.w, m.h, m.bgr[0].data(), static_cast<uint32_t>(m.bgr[0].size()));
  wait.WaitFor(1);
  const auto t0 = Clock::now();
  for (int n = 1; n < n_frames; ++n) {
    if (n >= 3) wait.WaitFor(n - 1);
    encoder->PushFrame(0, kFps, m.w, m.h, m.bgr[n].data(), static_cast<uint32_t>(m.bgr[n].size()));
  }
  s->encode_piped.push_back(Ms(wait.WaitFor(n_frames) - t0) / (n_frames - 1));
  if (encoder->dropped_frames() != 0) {
    std::fprintf(stderr, "video_codec: the pipelined encoder dropped frames\n");
    std::exit(1);
  }
}

// The worker decoding libvpx's packets, one at a time and then pipelined.
void WorkerDecodeRound(const Material& m, const Placement& at, Series* s) {
  WorkerOneAtATime(m, m.packets, false, at, &s->decode);

  // A decoder with a frame waiting would let the picture before it go, so
  // each packet is handed over right after the picture before it, from
  // the worker's own thread.
  Waiter wait;
  auto decoder = at.MakeWorker(&wait, false);
  const int n_frames = static_cast<int>(m.packets.size());
  decoder->PushFrame(1, kFps, m.w, m.h, m.packets[0].data(),
                     static_cast<uint32_t>(m.packets[0].size()));
  wait.WaitFor(1);
  wait.set_next([&](int ready) {
    if (ready < n_frames)
      decoder->PushFrame(0, kFps, m.w, m.h, m.packets[ready].data(),
                         static_cast<uint32_t>(m.packets[ready].size()));
  });
  const auto t0 = Clock::now();
  decoder->PushFrame(0, kFps, m.w, m.h, m.packets[1].data(),
                     static_cast<uint32_t>(m.packets[1].size()));
  const auto end = wait.WaitFor(n_frames);
  s->decode_piped.push_back(Ms(end - t0) / (n_frames - 1));
}

struct DirectEncoder {
  DirectEncoder(int w, int h) {
    vpx_codec_enc_cfg_t cfg;
    vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0);
    cfg.g_w = w;
    cfg.g_h = h;
    cfg.rc_target_bitrate = VideoEnDecoder_WebM::TargetBitrate(w, h);
    cfg.g_timebase = {1, 1000};
    vpx_codec_enc_init(&enc, vpx_codec_vp8_cx(), &cfg, 0);
  }
  ~DirectEncoder() { vpx_codec_destroy(&enc); }
  // The frame's packet, kept in place; empty when none came.
  std::pair<const uint8_t*, size_t> Encode(vpx_image_t* img) {
    vpx_codec_encode(&enc, img, pts, 1000 / kFps, 0, VPX_DL_REALTIME);
    pts += 1000 / kFps;
    vpx_codec_iter_t it = nullptr;
    std::pair<const uint8_t*, size_t> packet{nullptr, 0};
    while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&enc, &it)) {
      if (pkt->kind == VPX_CODEC_CX_FRAME_PKT && packet.first == nullptr)
        packet = {static_cast<const uint8_t*>(pkt->data.frame.buf), pkt->data.frame.sz};
    }
    return packet;
  }
  vpx_codec_ctx_t enc;
  vpx_codec_pts_t pts = 0;
};

// libvpx alone: the I420 pictures wrapped in place, packets left where the
// encoder put them; with `convert`, the same codec after the conversions
// in the same thread, as a program fed with the games' frames would run.
// With `keep`, the packets are kept in `m` for the decoders.
void DirectEncodeRound(Material* m, bool convert, bool keep, std::vector<double>* all) {
  DirectEncoder codec(m->w, m->h);
  const int w = m->w, h = m->h;
  vpx_image_t img;
  std::vector<uint8_t> scratch(static_cast<size_t>(w) * h * 3 / 2);
  std::vector<double> ms;
  for (size_t i = 0; i < m->i420.size(); ++i) {
    const auto t0 = Clock::now();
    if (convert) {
      uint8_t* y = scratch.data();
      ombrix::video::BgrBottomUpToYuv420(m->bgr[i].data(), w, h,
                                         {y, y + w * h, y + w * h * 5 / 4, w, w / 2, w / 2});
      vpx_img_wrap(&img, VPX_IMG_FMT_I420, w, h, 1, scratch.data());
    } else {
      vpx_img_wrap(&img, VPX_IMG_FMT_I420, w, h, 1, m->i420[i].data());
    }
    const auto [data, size] = codec.Encode(&img);
    ms.push_back(Ms(Clock::now() - t0));
    if (keep) {
      // The workers wait for an output per frame; a dropped frame has none.
      if (size == 0) {
        std::fprintf(stderr, "video_codec: libvpx dropped frame %zu at %dx%d\n", i, w, h);
        std::exit(1);
      }
      m->packets.emplace_back(data, data + size);
    }
  }
  AddSteady(ms, all);
}

// libvpx alone decoding its own packets, the pictures left in its frame
// buffers; with `convert`, each picture converted after it in the same
// thread.
void DirectDecodeRound(const Material& m, bool convert, std::vector<double>* all) {
  vpx_codec_ctx_t dec;
  if (vpx_codec_dec_init(&dec, vpx_codec_vp8_dx(), nullptr, 0) != VPX_CODEC_OK) {
    std::fprintf(stderr, "video_codec: no VP8 decoder\n");
    std::exit(1);
  }
  std::vector<uint8_t> bgr(static_cast<size_t>(m.w) * m.h * 3);
  std::vector<double> ms;
  for (const std::vector<uint8_t>& packet : m.packets) {
    const auto t0 = Clock::now();
    vpx_codec_decode(&dec, packet.data(), static_cast<unsigned>(packet.size()), nullptr, 0);
    vpx_codec_iter_t it = nullptr;
    while (vpx_image_t* out = vpx_codec_get_frame(&dec, &it)) {
      if (convert) {
        ombrix::video::Yuv420ToBgrBottomUp({out->planes[0], out->planes[1], out->planes[2],
                                            out->stride[0], out->stride[1], out->stride[2]},
                                           m.w, m.h, bgr.data());
      }
    }
    ms.push_back(Ms(Clock::now() - t0));
  }
  vpx_codec_destroy(&dec);
  AddSteady(ms, all);
}

// Each conversion path alone, over every frame.
struct ConvertSeries {
  std::vector<double> to_yuv[3], to_bgr[3];
};

void ConvertRound(const Material& m, ConvertSeries* s) {
  const int w = m.w, h = m.h;
  std::vector<uint8_t> planes(static_cast<size_t>(w) * h * 3 / 2),
      back(static_cast<size_t>(w) * h * 3);
  uint8_t* y = planes.data();
  const ombrix::video::PlanarPicture out{y, y + w * h, y + w * h * 5 / 4, w, w / 2, w / 2};
  const ombrix::video::ConstPlanarPicture in{out.y, out.u, out.v, w, w / 2, w / 2};
  for (int p = 0; p < 3; ++p) {
    const auto path = static_cast<ConversionPath>(p);
    for (const auto& f : m.bgr) {
      auto t0 = Clock::now();
      if (!ombrix::video::BgrBottomUpToYuv420ForTesting(path, f.data(), w, h, out)) break;
      s->to_yuv[p].push_back(Ms(Clock::now() - t0));
      t0 = Clock::now();
      ombrix::video::Yuv420ToBgrBottomUpForTesting(path, in, w, h, back.data());
      s->to_bgr[p].push_back(Ms(Clock::now() - t0));
    }
  }
}

// Wall time of a shell command, or a negative value when it failed.
double TimeCommand(const std::string& command) {
  auto t0 = Clock::now();
  const int rc = std::system(command.c_str());
  if (rc != 0) return -1;
  return Ms(Clock::now() - t0);
}

// The command-line tools on the same pictures, ms per frame.
std::pair<double, double> ToolRun(const Material& m, const std::string& dir) {
  const std::string yuv = dir + "/in.yuv", ivf = dir + "/out.ivf";
  if (FILE* fp = std::fopen(yuv.c_str(), "wb")) {
    for (const auto& p : m.i420) std::fwrite(p.data(), 1, p.size(), fp);
    std::fclose(fp);
  }
  const int count = static_cast<int>(m.i420.size());
  char cmd[1024];
  std::snprintf(cmd, sizeof(cmd),
                "vpxenc --codec=vp8 --rt --passes=1 --i420 -w %d -h %d --fps=30/1 "
                "--timebase=1/1000 --target-bitrate=%u --limit=%d -q -o %s %s >/dev/null 2>&1",
                m.w, m.h, VideoEnDecoder_WebM::TargetBitrate(m.w, m.h), count, ivf.c_str(),
                yuv.c_str());
  const double enc = TimeCommand(cmd);
  std::snprintf(cmd, sizeof(cmd), "vpxdec --i420 -o /dev/null %s >/dev/null 2>&1", ivf.c_str());
  const double dec = TimeCommand(cmd);
  return {enc < 0 ? -1 : enc / count, dec < 0 ? -1 : dec / count};
}

}  // namespace

int main(int argc, char** argv) {
  int count = 30, rounds = 9;
  bool one_core = false;
  for (int i = 1, positional = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--one-core") == 0) {
      one_core = true;
    } else if (positional++ == 0) {
      count = std::max(3, std::atoi(argv[i]));
    } else {
      rounds = std::max(1, std::atoi(argv[i]));
    }
  }
  // The benchmark's own thread stays on the CPU it started on; each
  // measurement's codecs run on the next of the others in turn (on the
  // same one with --one-core).
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int home = sched_getcpu();
  if (home < 0 || sched_getaffinity(0, sizeof(allowed), &allowed) != 0 || !Placement::PinTo(home)) {
    std::perror("video_codec: placing the threads");
    return 1;
  }
  std::vector<int> others;
  for (int cpu = 0; cpu < CPU_SETSIZE && !one_core; ++cpu) {
    if (cpu != home && CPU_ISSET(cpu, &allowed)) others.push_back(cpu);
  }
  size_t turn = 0;
  auto next_cpu = [&] { return others.empty() ? home : others[turn++ % others.size()]; };
  const std::string load_before = LoadAverage();
  std::printf(
      "video codec: %d rounds of %d frames per size, interleaved; ms per frame, medians;\n"
      "%s; conversions run %s here\n"
      "targets at 1280x720: worker <= %.2fx libvpx alone (encode and decode); each conversion "
      "<= %.1f ms\n",
      rounds, count,
      others.empty() ? "the whole process on one CPU"
                     : "each measurement's codecs on one CPU, the frames handed over from another",
      ombrix::video::ConversionPathName(ombrix::video::ActiveConversionPath()), kWorkerTarget,
      kConvertTargetMs);
  std::fflush(stdout);

  const int sizes[][2] = {{320, 240}, {640, 480}, {1280, 720}};
  constexpr int kSizes = 3;
  Material material[kSizes];
  for (int k = 0; k < kSizes; ++k) {
    Material& m = material[k];
    m.w = sizes[k][0];
    m.h = sizes[k][1];
    for (int n = 0; n < count; ++n) {
      m.bgr.push_back(MakeFrame(m.w, m.h, n));
      std::vector<uint8_t> p(static_cast<size_t>(m.w) * m.h * 3 / 2);
      uint8_t* y = p.data();
      ombrix::video::BgrBottomUpToYuv420(
          m.bgr.back().data(), m.w, m.h,
          {y, y + m.w * m.h, y + m.w * m.h * 5 / 4, m.w, m.w / 2, m.w / 2});
      m.i420.push_back(std::move(p));
    }
  }

  Series worker[kSizes];
  std::vector<double> alone_enc[kSizes], alone_dec[kSizes], conv_enc[kSizes], conv_dec[kSizes];
  ConvertSeries convert[kSizes];
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < kSizes; ++k) {
      // The first round's libvpx alone makes the packets every decoder
      // is given.
      Material& m = material[k];
      const Placement encoding(home, next_cpu());
      encoding.Run([&] { DirectEncodeRound(&m, false, r == 0, &alone_enc[k]); });
      WorkerEncodeRound(m, encoding, &worker[k]);
      encoding.Run([&] { DirectEncodeRound(&m, true, false, &conv_enc[k]); });
      for (int d = 0; d < kDecodePasses; ++d) {
        const Placement decoding(home, next_cpu());
        decoding.Run([&] { DirectDecodeRound(m, false, &alone_dec[k]); });
        WorkerDecodeRound(m, decoding, &worker[k]);
        decoding.Run([&] { DirectDecodeRound(m, true, &conv_dec[k]); });
      }
      ConvertRound(material[k], &convert[k]);
    }
  }

  const std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                          "/video_codec_bench." + std::to_string(getpid());
  std::system(("mkdir -p " + dir).c_str());
  bool met = true;
  for (int k = 0; k < kSizes; ++k) {
    const Material& m = material[k];
    const bool at_target_size = m.w == 1280 && m.h == 720;
    std::printf("\n%dx%d (%u kbit/s)\n", m.w, m.h, VideoEnDecoder_WebM::TargetBitrate(m.w, m.h));
    std::printf("  conversions alone  bgr->yuv");
    for (int p = 2; p >= 0; --p) {
      if (convert[k].to_yuv[p].empty()) continue;
      std::printf(" %s %.3f", ombrix::video::ConversionPathName(static_cast<ConversionPath>(p)),
                  Median(convert[k].to_yuv[p]));
    }
    std::printf("   yuv->bgr");
    for (int p = 2; p >= 0; --p) {
      if (convert[k].to_bgr[p].empty()) continue;
      std::printf(" %s %.3f", ombrix::video::ConversionPathName(static_cast<ConversionPath>(p)),
                  Median(convert[k].to_bgr[p]));
    }
    const int active = static_cast<int>(ombrix::video::ActiveConversionPath());
    if (at_target_size) {
      const double worst =
          std::max(Median(convert[k].to_yuv[active]), Median(convert[k].to_bgr[active]));
      const bool ok = worst <= kConvertTargetMs;
      met = met && ok;
      std::printf("   (target <= %.1f: %s)", kConvertTargetMs, ok ? "met" : "NOT MET");
    }
    std::printf("\n");

    const auto [tool_enc, tool_dec] = ToolRun(m, dir);
    auto print_direction = [&](const char* name, const std::vector<double>& per_frame,
                               const std::vector<double>& piped, const std::vector<double>& alone,
                               const std::vector<double>& with_conversion, const char* tool,
                               double tool_ms) {
      const double base = Median(alone);
      const double ratio = Median(per_frame) / base, piped_ratio = Median(piped) / base;
      std::printf(
          "  %s  worker %.3f (pipelined %.3f)  libvpx alone %.3f  ratio %.2fx (pipelined %.2fx)",
          name, Median(per_frame), Median(piped), base, ratio, piped_ratio);
      if (at_target_size) {
        const bool ok = ratio <= kWorkerTarget && piped_ratio <= kWorkerTarget;
        met = met && ok;
        std::printf(", target <= %.2fx: %s", kWorkerTarget, ok ? "met" : "NOT MET");
      }
      std::printf(";  libvpx after the conversion in one thread %.3f;  %s %.3f\n",
                  Median(with_conversion), tool, tool_ms);
    };
    print_direction("encode", worker[k].encode, worker[k].encode_piped, alone_enc[k], conv_enc[k],
                    "vpxenc --rt", tool_enc);
    print_direction("decode", worker[k].decode, worker[k].decode_piped, alone_dec[k], conv_dec[k],
                    "vpxdec", tool_dec);
    size_t direct_bytes = 0;
    for (const auto& p : m.packets) direct_bytes += p.size();
    std::printf("  bytes per frame  worker %zu  libvpx alone %zu\n",
                worker[k].encoded_bytes / m.bgr.size(), direct_bytes / m.packets.size());
  }
  std::system(("rm -rf " + dir).c_str());
  std::printf("\nload average %s before, %s after; targets %s\n", load_before.c_str(),
              LoadAverage().c_str(), met ? "met" : "NOT MET");
  return 0;
}
