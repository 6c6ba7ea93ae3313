#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "client/core/event_chain.h"
#include "client/core/user_account_record.h"
#include "client/core/web_events.h"
#include "client/ui/frame/frame_services.h"
#include "tests/support/test_support.h"

namespace ombrix::test {

// The client around the main window, recorded: requests go into lists,
// settings into a map. What the windows need is left empty unless a test
// fills it in.
struct FakeFrameServices : FrameServices {
  EventChain events;
  TempDir dir;
  bool session = true;
  bool accept_requests = true;
  bool login_finished = true;
  std::vector<std::string> web_browser;
  std::vector<std::vector<std::wstring>> blogs, uploads, downloads;
  std::vector<AddBlogDone> blog_done;       // one per post
  std::vector<UploadDone> upload_done;      // one per upload
  std::vector<DownloadDone> download_done;  // one per download
  // The latest request's.
  DataDone search_done, friends_done, roles_done, key_done, user_update_done;
  std::vector<std::wstring> opened, log;
  std::map<std::wstring, std::wstring> config;

  EventChain* Events() override { return &events; }
  std::wstring ProgramDir() override { return std::filesystem::path(dir.path()).wstring(); }
  std::wstring GameId() override { return L"other"; }
  std::wstring GameName(const std::wstring& id) override {
    return id.empty() ? L"" : L"Game " + id;
  }
  std::wstring ServerAddress(const std::wstring&) override {
    return L"http://127.0.0.1:9/ClientInterface.axd";
  }
  std::wstring SiteAddress() override { return L"http://site.example/"; }
  bool HasSession() override { return session; }
  std::wstring UserId() override { return L"1001"; }
  std::wstring Account() override { return L"demo"; }
  std::wstring SessionId() override { return L"s1"; }
  std::wstring ConfigValue(const std::wstring& k, const std::wstring& d) override {
    return config.count(k) ? config[k] : d;
  }
  void SetConfigValue(const std::wstring& k, const std::wstring& v) override { config[k] = v; }
  bool AddBlog(const std::wstring& c, const std::wstring& i, const std::wstring& g,
               const std::wstring& f, AddBlogDone done) override {
    if (!accept_requests) return false;
    blogs.push_back({c, i, g, f});
    blog_done.push_back(std::move(done));
    return true;
  }
  bool Upload(const std::wstring& file, int timeout, UploadDone done) override {
    if (!accept_requests) return false;
    uploads.push_back({file, std::to_wstring(timeout)});
    upload_done.push_back(std::move(done));
    return true;
  }
  // Answers the oldest upload of `file` still unanswered, as the web logic
  // would.
  void AnswerUpload(const std::wstring& file, bool ok, const std::wstring& address) {
    for (size_t i = 0; i < uploads.size(); ++i) {
      if (uploads[i][0] != file || !upload_done[i]) continue;
      UploadDone done = std::move(upload_done[i]);
      upload_done[i] = nullptr;
      done(UploadReply{ok, file, ok ? address : L"", L""});
      return;
    }
  }
  // Answers the latest post: a success is first fired for everyone, as
  // the web logic does.
  void AnswerPost(bool ok, const std::wstring& reply) {
    if (ok) events.FireEvent(payload::SEVENT_RESPONSE_Addblog(FromHandle{}, reply, true));
    AddBlogDone done = std::move(blog_done.back());
    blog_done.back() = nullptr;
    if (done) done(AddBlogReply{ok, reply});
  }
  bool GameDownloadFile(const std::wstring& url, const std::wstring& file,
                        DownloadDone done) override {
    downloads.push_back({url, file});
    download_done.push_back(std::move(done));
    return true;
  }
  bool SearchByNickAndProfile(const std::wstring& k, const std::wstring& pg, const std::wstring& n,
                              DataDone done) override {
    log.push_back(L"search " + k + L" " + pg + L" " + n);
    search_done = std::move(done);
    return true;
  }
  void RequestGameFriends(DataDone done) override {
    log.push_back(L"game friends");
    friends_done = std::move(done);
  }
  bool AddFollowList(const std::wstring& ids) override {
    log.push_back(L"follow " + ids);
    return true;
  }
  void UserLogout() override { log.push_back(L"logout"); }
  void ResetCounter(int id) override { log.push_back(L"reset" + std::to_wstring(id)); }
  void OpenWithShell(const std::wstring& path) override { opened.push_back(path); }
  void OpenInWebBrowser(const std::string& url) override { web_browser.push_back(url); }
  void ShowLoginWindow() override { log.push_back(L"login window"); }
  bool LoginWindowFinished() override { return login_finished; }
  void RequestSignIn(const std::wstring& text) override { log.push_back(L"sign in: " + text); }

  // The windows' needs.
  ShotCatalogue* Shots() override { return shots; }
  std::vector<std::wstring> GameIds() override { return game_ids; }
  ConfigurationDialogHost SettingsHost() override {
    ConfigurationDialogHost host;
    host.config = config_store;
    host.events = &events;
    host.edition_key = L"E100";
    return host;
  }
  CAboutDialog::Info AboutInfo() override {
    return {L"1.0.0", L"test edition", "http://home.example/"};
  }
  void OpenCommunitySite() override { log.push_back(L"community"); }
  void SendFeedback(const std::wstring& content, const std::wstring& title,
                    FeedbackDone done) override {
    log.push_back(L"feedback " + title + L"|" + content);
    feedback_done = std::move(done);
  }
  FeedbackDone feedback_done;  // the latest feedback's
  const UserAccountRecord* CurrentUser() override { return session ? &user : nullptr; }
  void RequestProfile(DataDone roles) override {
    log.push_back(L"profile");
    roles_done = std::move(roles);
  }
  void UpdateUserInfo(const std::map<std::wstring, std::wstring>& fields, DataDone done) override {
    user_updates.push_back(fields);
    user_update_done = std::move(done);
  }
  void UpdateGameProfile(const std::wstring& json) override { profile_updates.push_back(json); }
  void RequestAvatarKey(DataDone done) override {
    log.push_back(L"avatar key");
    key_done = std::move(done);
  }
  void OpenAvatarEditor(const std::wstring& key, const uilib::RECT&, DataDone) override {
    log.push_back(L"avatar " + key);
  }

  ShotCatalogue* shots = nullptr;
  std::vector<std::wstring> game_ids;
  ConfigStore* config_store = nullptr;
  UserAccountRecord user;
  std::vector<std::map<std::wstring, std::wstring>> user_updates;
  std::vector<std::wstring> profile_updates;
};

}  // namespace ombrix::test
