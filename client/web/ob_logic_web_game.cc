#include "client/web/ob_logic_web_game.h"

#include "client/web/jober_web.h"
#include "client/web/ob_logic_web_server_config.h"
#include "client/web/ob_logic_web_user.h"
#include "client/web/web_command.h"
#include "client/web/web_logic_manager.h"

namespace {
constexpr FromHandle kFromClient{FromHandle::kClient, 0};
}

std::unique_ptr<JoberDesc_Web> OBLogicWeb_Game::NewGameCommand(const wchar_t* command,
                                                               const FromHandle& origin,
                                                               WebJobCallback callback) {
  const OBLogicWeb_User& user = manager_->User();
  if (!user.IsLoggedIn()) return nullptr;
  std::wstring server = manager_->ServerConfig().GetServerUrlForCommand(command);
  if (server.empty()) return nullptr;
  auto job = NewInterfaceCommand(server, L"Game", command, origin, std::move(callback));
  job->url.SetParam(L"SessionID", user.record().SessionID);
  job->url.SetParam(L"UserAccountId", user.record().UserAccountId);
  return job;
}

void OBLogicWeb_Game::PostCommand(std::unique_ptr<JoberDesc_Web> job) {
  if (job)
    manager_->PostJob(WebLogicManager::kNormalWorker,
                      std::make_unique<Jober_WebNormal>(std::move(job)));
}

void OBLogicWeb_Game::GetWYGameUserFriend(DataDone done) {
  PostCommand(NewGameCommand(L"GetWYGameUserFriend", kFromClient, AnswerWithData(std::move(done))));
}

void OBLogicWeb_Game::GetGameUserProfileList(DataDone done) {
  PostCommand(
      NewGameCommand(L"GetGameUserProfileList", kFromClient, AnswerWithData(std::move(done))));
}

void OBLogicWeb_Game::UpdateGameProfile(const std::wstring& json, const FromHandle& origin) {
  auto job = NewGameCommand(L"UpdateGameProfile", origin, nullptr);
  if (!job) return;
  job->url.SetParam(L"json", json);
  PostCommand(std::move(job));
}

int64_t OBLogicWeb_Game::GameDownloadFile(const std::wstring& url, const std::wstring& local_file,
                                          DownloadDone done) {
  auto job = std::make_unique<JoberDesc_WebDownload>(
      [done = std::move(done)](const JoberDescReturn_Web* r) {
        // A download's reply is the address fetched, its text the file.
        if (done) done(DownloadReply{r->ok, r->reply, r->text});
      },
      FromHandle{});
  job->request.command_name = L"GameDownloadFile";
  job->url.use_raw_url = true;
  job->url.raw_url = url;
  job->file = local_file;
  return manager_->PostJob(WebLogicManager::kUploadWorker,
                           std::make_unique<Jober_WebDownload>(std::move(job)));
}
