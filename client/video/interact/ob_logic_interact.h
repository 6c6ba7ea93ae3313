#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/event_chain.h"
#include "client/video/codec/video_en_decoder.h"
#include "client/video/interact/interact_host.h"
#include "client/video/interact/video_session.h"
#include "client/video/signalling/ice_events.h"
#include "client/video/signalling/ice_signalling.h"
#include "client/video/transport/video_link_context.h"
#include "runtime/platform/tick_clock.h"

class MessageVideoData;

// The video chat of the main client: logs the signed-in user in to the
// rendezvous server, keeps at most one video session, chooses between a
// direct link after NAT binding and the relay, runs the session's links and
// codec worker, fetches friends' head images, and reports to the games
// through the events 41 and 44-50 of the numbered chain.
//
// Threads: everything runs on the GUI thread, the sessions included, so
// they need no lock. The one call from elsewhere, OnVideoOutput on a
// session's codec thread, only posts a notice (an owned thread message);
// the GUI thread then takes the codec's output and sends it to the peer
// or fires it as event 49. Closing a session never waits for a codec
// thread: its codec is retired and freed (joined) on the next GUI-thread
// message, or at Stop.
//
// The peer of a session (the target of HANGUP, RELAY INVITE and RINGING)
// is the other party on either side.
//
// Binding and relay tell the peer this host's addresses and send to
// addresses the other side chose, and the server passes STUN INVITE on for
// any invitation. They start only once the call is agreed: on the inviter's
// side after the peer accepted, on the invited side after the user did.
// Before that STUN INVITE and RELAY REPLY are dropped with a warning.
//
// An invitation nobody answers would hold the one session slot on both
// sides for good: every later call would be refused as busy. The invited
// side therefore answers it with a time-out after kAnswerLimitMs, and the
// inviter gives up by itself after kReplyLimitMs (longer, so the invited
// side's answer normally comes first) when no answer arrives at all.
class OBLogicInteract : public ice::IceClientObersver,
                        public VideoEnDecoder::VEDWatcher,
                        public VideoTransferOwner {
 public:
  static constexpr uint32_t kAnswerLimitMs = 30000;
  static constexpr uint32_t kReplyLimitMs = 45000;

  // `chain` and `host` are borrowed and outlive this object. Without a
  // `signalling`, the real signalling client is made. `clock` times the
  // unanswered invitations.
  OBLogicInteract(EventChain* chain, InteractHost* host,
                  std::unique_ptr<ice::IceSignalling> signalling = nullptr,
                  const brx::platform::TickClock& clock = brx::platform::SystemTickClock());
  ~OBLogicInteract() override;

  // Subscribes to the sign-in events and starts the signalling client;
  // notices and signalling wake-ups go to `main_thread_id`.
  bool Start(uint32_t main_thread_id);
  // Unsubscribes, closes every session and logs out. Safe twice.
  void Stop();
  // The main loop's entry for 2224, 2225 and 2226; false for any other.
  // `wparam` is the ticket of the notice or result the message owns.
  bool OnThreadMessage(uint32_t message, uintptr_t wparam);
  // The logic tick (about once a second): keep-alive, and invitations
  // left unanswered past their limit.
  void OnTick();

  void GetOnlineFriend(int page, int page_size);
  void InviteVideo(const std::wstring& id, const std::wstring& invited, bool send_own_video,
                   const FromHandle& origin);
  // `result`: 0 accept, 1 reject, 2 busy, else time-out.
  static constexpr int kReplyTimedOut = 3;
  void ReplyVideoInvite(const std::wstring& id, int result, const FromHandle& origin);
  void StopVideoOfRequester(const FromHandle& origin);
  void CloseVideoSession(const std::wstring& id);
  void StopVideoSession(const std::wstring& id);
  void CloseAllVideoSessions();
  void PushVideoFrame(const std::wstring& id, const uint8_t* bytes, uint32_t size, uint16_t fps,
                      uint16_t width, uint16_t height);
  void ConnectIceServer();

  // Signalling events (GUI thread).
  void OnIceKickout(const ice::ICEEvent_ice_kickout* e) override;
  void OnIceInvite(const ice::ICEEvent_ice_invite* e) override;
  void OnIceReply(const ice::ICEEvent_ice_reply* e) override;
  void OnIceHangup(const ice::ICEEvent_ice_hangup* e) override;
  void OnStunInvite(const ice::ICEEvent_stun_invite* e) override;
  void OnStunReply(const ice::ICEEvent_stun_reply* e) override;
  void OnStunReady(const ice::ICEEvent_stun_ready* e) override;
  void OnRelayReply(const ice::ICEEvent_relay_reply* e) override;
  void OnIceGetOnlineFriend(const ice::ICEEvent_ice_getonlinefriend* e) override;

  // Link and codec notices (GUI thread).
  void OnTransportConnected(const std::wstring& id, bool ok);
  void DrainTransport(const std::wstring& id);
  void OnPeerMessage(const uint8_t* message, uint32_t length, const std::wstring& id) override;
  // Codec thread: posts the notice that DeliverCodecOutput answers.
  void OnVideoOutput(const std::wstring& id) override;
  void DeliverCodecOutput(const std::wstring& id);

  // For tests: the session's state, or -1 when there is none.
  int32_t SessionStateForTesting(const std::wstring& id) const;
  VideoSession* SessionForTesting(const std::wstring& id);
  size_t RetiredCodecsForTesting() const { return retired_codecs_.size(); }
  ice::IceSignalling* signalling() const { return signalling_.get(); }

 private:
  void OnUserLoginResult();
  void OnBeforeUserLogout();
  void OnUserInfoUpdated();
  void OnHeadIconDownloaded(const HeadIconDownloadResult& result);
  void OnPeerControl(const std::wstring& id, uint8_t code);
  void PushReceivedFrame(const std::wstring& id, const MessageVideoData& message);
  // GUI thread: the codec of a session that takes frames from this side's
  // game (kOwnVideo) or from the peer, or null.
  enum class Feed { kOwnVideo, kPeerVideo };
  VideoEnDecoder* CodecToFeed(const std::wstring& id, Feed feed) const;
  // The session's link is up. Returns the codec to ask for a key frame,
  // or null.
  VideoEnDecoder* MarkLinkReady(VideoSession* session, const std::wstring& own);
  void ExpireInvitations();

  // Takes the session out of the map and closes it: HANGUP (when asked and
  // still logged in), links stopped, codec retired. While links are being
  // drained the close waits until the drain is over.
  void CloseSession(const std::wstring& id, bool hangup);
  void Dispose(VideoSession session, bool hangup);
  void RetireCodec(std::unique_ptr<VideoEnDecoder> codec);
  void FireReply(const FromHandle& origin, const std::wstring& id, int32_t result);
  std::wstring OwnAccount() const { return host_->CurrentUser().account; }

  EventChain* const chain_;
  InteractHost* const host_;
  const brx::platform::TickClock& clock_;
  std::unique_ptr<ice::IceSignalling> signalling_;
  uint32_t main_thread_id_ = 0;
  EventSubscriptions subscriptions_;

  std::map<std::wstring, VideoSession> sessions_;
  std::map<std::wstring, std::wstring> head_icons_;  // URL -> file; empty while downloading
  std::vector<std::unique_ptr<VideoEnDecoder>> retired_codecs_;
  bool draining_ = false;
  std::vector<std::pair<std::wstring, bool>> deferred_closes_;
};
