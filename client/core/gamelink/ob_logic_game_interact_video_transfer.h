#pragma once

#include "client/core/gamelink/game_command_block.h"
#include "client/core/core_events.h"
#include "client/core/video_events.h"
#include "runtime/io/queued_message.h"

class IGameLinkVideoChat;
class OBLogicGameCommand;

// The games' video calls: invitations, answers, hang-ups and frames from
// the games go to the video chat; its events go back to the game that
// asked (or, for an incoming invitation, to every game).
//
// GUI thread only, as the events it answers are.
class OBLogicGameInteract_VideoTransfer : public GameCommandBlock {
 public:
  OBLogicGameInteract_VideoTransfer(OBLogicGameCommand& server, EventChain& chain,
                                    IGameLinkVideoChat& video);

  void Start() override;

 private:
  void OnInvite(brx::io::ConnectionId sender, const uint8_t* message, uint32_t length);
  void OnReply(brx::io::ConnectionId sender, const uint8_t* message, uint32_t length);
  void OnStop(brx::io::ConnectionId sender, const uint8_t* message, uint32_t length);
  void OnStream(brx::io::ConnectionId sender, const uint8_t* message, uint32_t length);
  void OnGameDetach(const payload::SEVENT_GAME_DETACH& detach);
  void OnVideoInvite(const payload::SEVENT_VIDEO_INVITE& invite);
  void OnVideoReply(const payload::SEVENT_VIDEO_REPLY& reply);
  void OnVideoStop(const payload::SEVENT_VIDEO_STOP& stop);
  void OnVideoStream(const payload::SEVENT_VIDEO_STREAM& stream);
  void OnVideoReady(const payload::SEVENT_VIDEO_READY& ready);

  OBLogicGameCommand& server_;
  IGameLinkVideoChat& video_;
};
