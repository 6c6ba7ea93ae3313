#pragma once

#include <string>

#include "client/core/web_replies.h"

class WebLogicManager;

// Following other users; the reply answers the requester alone. Main
// thread only.
class OBLogicWeb_Follow {
 public:
  void SetManager(WebLogicManager* manager) { manager_ = manager; }
  // `ids`: account ids joined with commas. Needs a session; without one,
  // or without a server, nothing is sent and `done` never runs. `done` may
  // be empty: nobody waits for the answer.
  void AddFollowList(const std::wstring& ids, DataDone done);

 private:
  WebLogicManager* manager_ = nullptr;
};
