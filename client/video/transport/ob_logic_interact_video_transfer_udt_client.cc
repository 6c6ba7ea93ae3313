#include "client/video/transport/ob_logic_interact_video_transfer_udt_client.h"

#include "runtime/logmaker/log.h"
#include "runtime/net/udt/udt_library.h"

OBLogicInteract_VideoTransferUDT_Client::OBLogicInteract_VideoTransferUDT_Client(
    VideoLinkContext* link)
    : VideoTransferClient(link) {}

OBLogicInteract_VideoTransferUDT_Client::~OBLogicInteract_VideoTransferUDT_Client() { Stop(); }

void OBLogicInteract_VideoTransferUDT_Client::OnStop(int) { PostClosed(); }

void OBLogicInteract_VideoTransferUDT_Client::OnConnect(int error) {
  if (error != 0) {
    LogWarnA("%s:%d:Failed(%d:%s)\n", "OBLogicInteract_VideoTransferUDT_Client::OnConnect",
             __LINE__, error, brx::net::udt::ErrorText(error).c_str());
  }
  PostConnected(error);
}
