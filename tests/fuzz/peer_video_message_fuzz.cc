// Decoding of the messages a peer sends on a video link, from arbitrary
// bytes: nothing reads outside the packet, a payload is either whole inside
// the packet or dropped, a control text keeps within 127 bytes, and what
// was read writes back to a message that reads the same. A video frame
// then goes where the receiving session sends it, into a decoder opened
// for the size the message declares, which either skips it or makes a
// picture of exactly that size. The seeds (tests/fuzz/seeds and what
// peer_video_message_fuzz_seeds writes) are real messages with VP8 frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "client/video/codec/video_en_decoder_webm.h"
#include "client/video/transport/peer_messages.h"

namespace {

// The receiving worker's steps for one frame, on this thread: the worker's
// thread is never started.
class ReceivingCodec : public VideoEnDecoder_WebM {
 public:
  ReceivingCodec() : VideoEnDecoder_WebM(nullptr, L"fuzz", false) {}

  void Receive(const MessageVideoData& video) {
    // Larger pictures are refused by the worker before anything is sized;
    // the cap below that keeps the runs quick.
    const uint32_t picture = uint32_t{video.width} * video.height * 3;
    if (picture == 0 || picture > 1280 * 720 * 3) return;
    if (!Open(video.fps == 0 ? kDefaultFps : video.fps, video.width, video.height)) return;
    std::vector<uint8_t> out(picture);
    uint32_t out_size = 0;
    Decode(video.payload, video.payload_length, out.data(), &out_size, picture);
    if (out_size != 0 && out_size != picture) abort();
    Close();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size heap copy, so reading one byte too far is caught.
  std::vector<uint8_t> packet(data, data + size);
  const uint8_t* begin = packet.data();
  const uint32_t length = static_cast<uint32_t>(packet.size());

  NetMessageHeader header(begin, length);
  if (size < NetMessage_Interact::kHeaderSize &&
      (header.message_id() != NetMessage_Interact::kInvalidId ||
       header.flag() != NetMessage_Interact::kInvalidId)) {
    abort();
  }

  MessageVideoData video(begin, length);
  if (video.HasPayload()) {
    if (header.message_id() != MessageVideoData::kId) abort();
    if (video.payload < begin || video.payload + video.payload_length > begin + length) abort();
    MessageVideoData again(video.reinit, video.fps, video.width, video.height, video.counter,
                           video.payload, video.payload_length);
    MessageVideoData reread(again.data(), again.size());
    if (!reread.HasPayload() || reread.payload_length != video.payload_length ||
        reread.width != video.width || reread.height != video.height || reread.fps != video.fps ||
        reread.counter != video.counter) {
      abort();
    }
    ReceivingCodec().Receive(video);
  }

  MessageVideoControl control(begin, length);
  if (control.text.size() > MessageVideoControl::kMaxText) abort();
  if (header.message_id() != MessageVideoControl::kId &&
      (control.code != 0 || !control.text.empty()))
    abort();
  MessageVideoControl echo(control.code, control.text);
  MessageVideoControl reread(echo.data(), echo.size());
  if (reread.code != control.code || reread.text != control.text) abort();
  return 0;
}
