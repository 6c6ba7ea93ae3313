#include "client/web/ob_logic_web_blog.h"

#include "client/core/web_events.h"
#include "client/web/jober_web.h"
#include "client/web/ob_logic_web_server_config.h"
#include "client/web/ob_logic_web_user.h"
#include "client/web/web_command.h"
#include "client/web/web_logic_manager.h"

void OBLogicWeb_Blog::AddBlog(const std::wstring& content, const std::wstring& post_from,
                              const std::wstring& image_url, const std::wstring& game_id,
                              AddBlogDone done) {
  const OBLogicWeb_User& user = manager_->User();
  std::wstring server = manager_->ServerConfig().GetServerUrlForCommand(L"AddBlog");
  // The manager outlives every job callback it runs.
  auto job = NewInterfaceCommand(
      server, L"Blog", L"AddBlog", FromHandle{},
      [this, done = std::move(done)](const JoberDescReturn_Web* r) { OnAddBlogReply(r, done); });
  job->report_when_cancelled = true;
  if (!user.IsLoggedIn() || server.empty()) {
    manager_->finished_jobs().OnResult(NewUnsentResult(std::move(job)));
    return;
  }
  job->url.SetParam(L"SessionId", user.record().SessionID);
  job->url.SetParam(L"UserAccountId", user.record().UserAccountId);
  job->url.SetParam(L"BlogType", L"1");
  job->url.SetParam(L"GameCharacterID", L"0");
  job->url.SetParam(L"GameMapID", L"0");
  job->url.SetParam(L"Status", L"1");
  job->url.SetParam(L"ContentImageUrl", image_url);
  job->url.SetParam(L"GameId", game_id);
  job->url.SetParam(L"PostFrom", post_from);
  job->url.SetParam(L"Content", content);
  job->url.SetParam(L"ShareOtherBlogIds", L"");
  job->url.SetParam(L"QuoteBlogID", L"0");
  job->url.SetParam(L"SourceBlogId", L"0");
  job->url.SetParam(L"TargetUserAccountID", L"0");
  manager_->PostJob(WebLogicManager::kNormalWorker,
                    std::make_unique<Jober_WebNormal>(std::move(job)));
}

void OBLogicWeb_Blog::Upload(const std::wstring& local_file, uint32_t timeout_ms, UploadDone done) {
  std::wstring server = manager_->ServerConfig().GetServerUrlForCommand(L"Upload");
  auto job = std::make_unique<JoberDesc_WebUpload>(
      [local_file, done = std::move(done)](const JoberDescReturn_Web* r) {
        if (done) done(UploadReply{r->ok, local_file, r->text, r->reply});
      },
      FromHandle{});
  job->request.command_name = L"Upload";
  job->report_when_cancelled = true;
  job->request.timeout_ms = timeout_ms;
  job->file = local_file;
  if (!manager_->User().IsLoggedIn() || server.empty()) {
    manager_->finished_jobs().OnResult(NewUnsentResult(std::move(job)));
    return;
  }
  job->url.base = server;
  job->url.path = L"UploadFile.axd";
  job->url.SetParam(L"CommandName", L"BlogImage");
  manager_->PostJob(WebLogicManager::kUploadWorker,
                    std::make_unique<Jober_WebUpload>(std::move(job)));
}

void OBLogicWeb_Blog::OnAddBlogReply(const JoberDescReturn_Web* result, const AddBlogDone& done) {
  // Everyone hears of the new entry before its poster does, as the page
  // shows it before the poster clears its draft.
  if (result->ok) {
    payload::SEVENT_RESPONSE_Addblog event(FromHandle{}, result->reply, true);
    manager_->chain()->FireEvent(event);
  }
  if (done) done(AddBlogReply{result->ok, result->reply});
}
