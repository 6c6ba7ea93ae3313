#pragma once

#include <string>

#include "client/core/web_replies.h"

struct JoberDescReturn_Web;
class WebLogicManager;

// Server time (event 30, origin {0, 0}, for every part that keeps time),
// and the provider id of the signed-in user and feedback, which answer
// their requester alone. None needs a session. Main thread only.
class OBLogicWeb_Other {
 public:
  void SetManager(WebLogicManager* manager) { manager_ = manager; }

  void GetServerDateTime();
  // Sends the current session, empty while signed out; `done` runs with
  // the reply, not at all when no server is known.
  void GetCurrentUserQtidByEncrypt(DataDone done);
  // `done` runs with the reply; not at all when no server is known.
  void RecommendedAdd(const std::wstring& content, const std::wstring& title, FeedbackDone done);

 private:
  void OnServerDateTimeReply(const JoberDescReturn_Web* result);

  WebLogicManager* manager_ = nullptr;
};
