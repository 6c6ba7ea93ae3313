#pragma once

#include <string>

#include "client/core/web_replies.h"

struct JoberDescReturn_Web;
class WebLogicManager;

// Server time and the provider id of the signed-in user (events 30 and 31,
// each with origin {0, 0}), and feedback, which answers its sender alone.
// None needs a session. Main thread only.
class OBLogicWeb_Other {
 public:
  void SetManager(WebLogicManager* manager) { manager_ = manager; }

  void GetServerDateTime();
  // Sends the current session, empty while signed out.
  void GetCurrentUserQtidByEncrypt();
  // `done` runs with the reply; not at all when no server is known.
  void RecommendedAdd(const std::wstring& content, const std::wstring& title, FeedbackDone done);

 private:
  void OnServerDateTimeReply(const JoberDescReturn_Web* result);
  void OnQtidReply(const JoberDescReturn_Web* result);

  WebLogicManager* manager_ = nullptr;
};
