#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/core/event_parameter.h"
#include "client/core/web_replies.h"
#include "client/web/jober.h"

class JoberDesc_Web;
class WebLogicManager;

// Game friends, game profiles and game file downloads; each answers its
// requester alone, through its callback. Main thread only.
class OBLogicWeb_Game {
 public:
  void SetManager(WebLogicManager* manager) { manager_ = manager; }

  // Need a session; without one, or without a server, nothing is sent and
  // `done` never runs.
  void GetWYGameUserFriend(DataDone done);
  void GetGameUserProfileList(DataDone done);
  // `json`: the caller's profile changes; the reply is not reported.
  void UpdateGameProfile(const std::wstring& json, const FromHandle& origin);
  // Fetches a complete address into `local_file`; the task id, or -1 (then
  // `done` never runs).
  int64_t GameDownloadFile(const std::wstring& url, const std::wstring& local_file,
                           DownloadDone done);

 private:
  // A session-bound "Game" command, or null when it cannot be sent.
  std::unique_ptr<JoberDesc_Web> NewGameCommand(const wchar_t* command, const FromHandle& origin,
                                                WebJobCallback callback);
  void PostCommand(std::unique_ptr<JoberDesc_Web> job);

  WebLogicManager* manager_ = nullptr;
};
