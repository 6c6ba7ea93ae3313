#include "client/core/gamelink/ob_logic_game_web.h"

#include "client/core/config_store.h"
#include "client/core/core_events.h"
#include "client/core/gamelink/c2s_messages.h"
#include "client/core/gamelink/game_link_web.h"
#include "client/core/gamelink/ob_logic_game_command.h"
#include "client/core/gamelink/s2c_messages.h"
#include "client/core/ui_string_table.h"
#include "client/core/web_events.h"
#include "client/core/web_user.h"
#include "runtime/logmaker/log.h"

using brx::io::ConnectionId;

namespace {

FromHandle FromGame(ConnectionId connection) {
  return {FromHandle::kGameClient, static_cast<int32_t>(connection)};
}

// The connection a reply is for, or 0 when no game asked for it.
ConnectionId GameOf(const FromHandle& origin) {
  return origin.kind == FromHandle::kGameClient ? static_cast<ConnectionId>(origin.handle) : 0;
}

}  // namespace

OBLogicGameWeb::OBLogicGameWeb(OBLogicGameCommand& server, EventChain& chain, ConfigStore& config,
                               IWebUser& user, IGameLinkWebCommands& web)
    : GameCommandBlock(chain), server_(server), config_(config), user_(user), web_(web) {}

void OBLogicGameWeb::Start() {
  server_.Register(COBMSG_C2S_LOGIN::kId, this, &OBLogicGameWeb::OnLogin);
  server_.Register(COBMSG_C2S_QTLLOGIN::kId, this, &OBLogicGameWeb::OnTicketLogin);
  server_.Register(COBMSG_C2S_REQUESTLOGIN::kId, this, &OBLogicGameWeb::OnRequestLogin);
  server_.Register(COBMSG_C2S_LOGOUT::kId, this, &OBLogicGameWeb::OnLogout);
  server_.Register(COBMSG_C2S_SETNICKNAME::kId, this, &OBLogicGameWeb::OnSetNickName);
  server_.Register(COBMSG_C2S_POSTBLOG::kId, this, &OBLogicGameWeb::OnPostBlog);
  Subscribe(this, &OBLogicGameWeb::OnUserLogin);
  Subscribe(this, &OBLogicGameWeb::OnUserLoginByTicket);
  Subscribe<payload::SEVENT_RESPONSE_UserLogout>(
      [this](const payload::SEVENT_RESPONSE_UserLogout&) { OnUserLogout(); });
  // The counters changed: read again from the user object.
  auto prompt = [this](const auto&) { OnDataPrompt(); };
  Subscribe<payload::SEVENT_RESPONSE_GetDataPrompt>(prompt);
  Subscribe<payload::SEVENT_RESPONSE_ResetMirrorBlogCount>(prompt);
  Subscribe<payload::SEVENT_RESPONSE_ResetAboutUserCount>(prompt);
  Subscribe<payload::SEVENT_RESPONSE_ResetMessageCount>(prompt);
  Subscribe<payload::SEVENT_RESPONSE_ResetFansCount>(prompt);
  Subscribe(this, &OBLogicGameWeb::OnUserAccount);
  Subscribe(this, &OBLogicGameWeb::OnServerTime);
  Subscribe(this, &OBLogicGameWeb::OnGameDetach);
}

void OBLogicGameWeb::Stop() {
  GameCommandBlock::Stop();
  posting_games_.clear();
}

// ---- pipe messages ----------------------------------------------------------

void OBLogicGameWeb::OnLogin(ConnectionId sender, const uint8_t* message, uint32_t length) {
  COBMSG_C2S_LOGIN login(message, length);
  user_.UserLogin(login.account, login.password, FromGame(sender),
                  login.remember_password != 0 ? LoginFlags::kRememberPassword : LoginFlags::kNone);
  bool auto_login = login.auto_login != 0;
  if (auto_login == config_.system().IsAutoLogin()) return;
  config_.system().SetAutoLogin(auto_login);
  payload::SEVENT_CONFIG_CHANGE_SYSTEM event(payload::kConfigFromPipeClient,
                                             static_cast<int32_t>(sender));
  chain().FireEvent(event);
}

void OBLogicGameWeb::OnTicketLogin(ConnectionId sender, const uint8_t* message, uint32_t length) {
  if (user_.IsLoggedIn()) return;
  COBMSG_C2S_QTLLOGIN login(message, length);
  user_.UserLoginByTicket(login.ticket, FromGame(sender));
}

void OBLogicGameWeb::OnRequestLogin(ConnectionId, const uint8_t*, uint32_t) {
  payload::SEVENT_USERINFO_REQUESTLOGIN event;
  chain().FireEvent(event);
}

void OBLogicGameWeb::OnLogout(ConnectionId, const uint8_t*, uint32_t) { user_.UserLogout(); }

void OBLogicGameWeb::OnSetNickName(ConnectionId sender, const uint8_t*, uint32_t) {
  std::wstring game = server_.GetClientGameName(sender);
  LogWarn(L"%ls:%d:game %ls asks for the nick name step\n", L"OBLogicGameWeb::OnSetNickName",
          __LINE__, game.c_str());
  payload::SEVENT_USERINFO_SETNICKNAME event(game);
  chain().FireEvent(event);
}

std::wstring OBLogicGameWeb::DefaultPostText(const std::wstring& display_name) {
  const wchar_t* me = UIStringTable::GetString(STRING_POSTBLOG_ME);
  const wchar_t* share = UIStringTable::GetString(STRING_POSTBLOG_SHOTANDSHARE);
  return std::wstring(me ? me : L"") + display_name + (share ? share : L"");
}

void OBLogicGameWeb::OnPostBlog(ConnectionId sender, const uint8_t* message, uint32_t length) {
  if (!user_.IsLoggedIn()) return;
  COBMSG_C2S_POSTBLOG post(message, length);
  std::wstring game = server_.GetClientGameName(sender);
  std::wstring display_name = config_.games().GetGameName(game);
  std::wstring text = post.text.empty() ? DefaultPostText(display_name) : post.text;
  const ReplyGuard& guard = posting_games_[sender];
  if (post.image_path.empty()) {
    web_.AddBlog(text, display_name, L"", game,
                 guard.Bind([this, sender](const AddBlogReply& r) { OnBlogAdded(sender, r); }));
    return;
  }
  web_.Upload(
      post.image_path, kUploadTimeoutMs,
      guard.Bind([this, sender, text](const UploadReply& r) { OnUploaded(sender, text, r); }));
}

// ---- web replies ------------------------------------------------------------

void OBLogicGameWeb::AnnounceSignIn(uint8_t login_kind, const std::wstring& account) {
  server_.SendToAll(COBMSG_S2C_LOGIN(login_kind, true, account));
  server_.SendToAll(COBMSG_S2C_USERINFO(!user_.record().NickName.empty()));
  server_.SendToAll(COBMSG_S2C_SYSTEMCONFIG(server_.PrepareSystemConfig()));
}

void OBLogicGameWeb::OnUserLogin(const payload::SEVENT_RESPONSE_UserLogin& reply) {
  if (reply.ok) {
    AnnounceSignIn(COBMSG_S2C_LOGIN::kAccount, reply.text);
  } else if (ConnectionId game = GameOf(reply)) {
    server_.SendToClient(game, COBMSG_S2C_LOGIN(COBMSG_S2C_LOGIN::kAccount, false, reply.text));
  }
}

void OBLogicGameWeb::OnUserLoginByTicket(const payload::SEVENT_RESPONSE_UserLoginByTicket& reply) {
  if (reply.ok) {
    AnnounceSignIn(COBMSG_S2C_LOGIN::kTicket, reply.text);
  } else if (ConnectionId game = GameOf(reply)) {
    server_.SendToClient(game, COBMSG_S2C_LOGIN(COBMSG_S2C_LOGIN::kTicket, false, L""));
  }
}

void OBLogicGameWeb::OnUserLogout() {
  server_.SendToAll(COBMSG_S2C_LOGOUT());
  server_.SendToAll(COBMSG_S2C_SYSTEMCONFIG(server_.PrepareSystemConfig()));
}

void OBLogicGameWeb::OnUploaded(ConnectionId game, const std::wstring& text,
                                const UploadReply& reply) {
  if (!reply.ok) {
    server_.SendToClient(game, COBMSG_S2C_POSTBLOG(false, reply.local_file));
    return;
  }
  std::wstring game_id = server_.GetClientGameName(game);
  web_.AddBlog(
      text, config_.games().GetGameName(game_id), reply.text, game_id,
      posting_games_[game].Bind([this, game](const AddBlogReply& r) { OnBlogAdded(game, r); }));
}

void OBLogicGameWeb::OnBlogAdded(ConnectionId game, const AddBlogReply& reply) {
  server_.SendToClient(game, COBMSG_S2C_POSTBLOG(reply.ok, L""));
}

void OBLogicGameWeb::OnDataPrompt() { server_.SendToAll(COBMSG_S2C_USERINFO_GetDataPrompt(user_)); }

void OBLogicGameWeb::OnUserAccount(const payload::SEVENT_RESPONSE_GetUserAccountByAccount& reply) {
  if (reply.ok) server_.SendToAll(COBMSG_S2C_USERINFO(!user_.record().NickName.empty()));
}

void OBLogicGameWeb::OnServerTime(const payload::SEVENT_RESPONSE_GetServerDateTime& reply) {
  if (!reply.ok) return;
  // The client asks for the time on its own at start-up, when games may
  // already be waiting: those answers go to every game.
  if (ConnectionId game = GameOf(reply))
    server_.SendToClient(game, COBMSG_S2C_SERVERTIME(reply.text));
  else
    server_.SendToAll(COBMSG_S2C_SERVERTIME(reply.text));
}

void OBLogicGameWeb::OnGameDetach(const payload::SEVENT_GAME_DETACH& detach) {
  ConnectionId gone = static_cast<ConnectionId>(detach.connection);
  // Its posts' replies are dropped with the guard.
  posting_games_.erase(gone);
}
