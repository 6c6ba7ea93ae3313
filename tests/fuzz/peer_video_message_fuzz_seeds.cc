// Writes seeds for peer_video_message_fuzz: messages as a peer really sends
// them, made by the message writers the video link uses, with VP8 frames
// from the codec worker (key frames and the inter frames after them, at a
// few sizes), and the control messages with short, empty and overlong
// texts. scripts/fuzz.sh runs it before the target, so the seeds follow
// the writers whenever they change.
//
//   peer_video_message_fuzz_seeds <folder>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/video/codec/video_en_decoder.h"
#include "client/video/transport/peer_messages.h"

namespace {

class Collector : public VideoEnDecoder::VEDWatcher {
 public:
  void set_codec(VideoEnDecoder* codec) { codec_ = codec; }
  void OnVideoOutput(const std::wstring&) override {
    std::deque<std::unique_ptr<CodecFrame>> out;
    codec_->TakeOutput(&out);
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& f : out) frames_.push_back(std::move(f));
    cv_.notify_all();
  }
  // The first `count` frames, or what came within the deadline.
  std::deque<std::unique_ptr<CodecFrame>> Take(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(20), [&] { return frames_.size() >= count; });
    return std::move(frames_);
  }

 private:
  VideoEnDecoder* codec_ = nullptr;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::unique_ptr<CodecFrame>> frames_;
};

bool Write(const std::string& folder, const std::string& name, const MessageSerialize& message) {
  const std::string path = folder + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(message.data(), 1, message.size(), f) == message.size();
  return std::fclose(f) == 0 && ok;
}

// A small moving picture in the games' layout: bars sliding over a
// gradient.
std::vector<uint8_t> Picture(int w, int h, int n) {
  std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &bytes[(static_cast<size_t>(y) * w + x) * 3];
      const int bar = ((x + 3 * n) / 8) % 4;
      p[0] = static_cast<uint8_t>(bar & 1 ? 220 : x * 255 / w);
      p[1] = static_cast<uint8_t>(bar & 2 ? 200 : y * 255 / h);
      p[2] = static_cast<uint8_t>((x + y + 5 * n) & 0xff);
    }
  return bytes;
}

// The video data messages of a short stream, as the sending session wraps
// the encoder's output.
bool WriteStream(const std::string& folder, int w, int h, uint16_t fps, int frames) {
  Collector collector;
  std::unique_ptr<VideoEnDecoder> encoder =
      NewVideoEnDecoder(kCodecTypeWebM, &collector, L"seeds", true);
  if (!encoder) return false;
  collector.set_codec(encoder.get());
  std::deque<std::unique_ptr<CodecFrame>> out;
  for (int n = 0; n < frames; ++n) {
    // One at a time, so that the worker's queue drops none.
    const std::vector<uint8_t> picture = Picture(w, h, n);
    if (!encoder->PushFrame(0, fps, static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                            picture.data(), static_cast<uint32_t>(picture.size()))) {
      return false;
    }
    std::deque<std::unique_ptr<CodecFrame>> one = collector.Take(1);
    if (one.empty()) return false;
    for (auto& f : one) out.push_back(std::move(f));
  }
  encoder.reset();
  for (size_t i = 0; i < out.size(); ++i) {
    const CodecFrame& f = *out[i];
    const MessageVideoData message(f.flag, f.fps, f.width, f.height, f.counter, f.bytes.get(),
                                   f.size);
    const std::string name = "data-" + std::to_string(w) + "x" + std::to_string(h) + "-" +
                             std::to_string(i) + (f.flag ? "-start" : "");
    if (!Write(folder, name, message)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = WriteStream(folder, 64, 48, 30, 4) && WriteStream(folder, 160, 120, 25, 3) &&
            WriteStream(folder, 32, 24, 60, 2);
  const uint8_t short_payload[] = {0x9d};
  ok = ok && Write(folder, "data-empty", MessageVideoData(0, 30, 64, 48, 7, nullptr, 0)) &&
       Write(folder, "data-one-byte", MessageVideoData(1, 0, 65535, 65535, 0, short_payload, 1)) &&
       Write(folder, "control-ready", MessageVideoControl(1, "ready")) &&
       Write(folder, "control-stop", MessageVideoControl(0, "")) &&
       Write(folder, "control-bye", MessageVideoControl(0, "bye")) &&
       Write(folder, "control-long", MessageVideoControl(2, std::string(200, 'x')));
  if (!ok) {
    std::fprintf(stderr, "%s: could not write the seeds into %s\n", argv[0], folder.c_str());
    return 1;
  }
  return 0;
}
