#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "client/core/gamelink/game_command_block.h"
#include "client/core/reply_guard.h"
#include "client/core/web_replies.h"
#include "client/core/core_events.h"
#include "client/core/web_events.h"
#include "runtime/io/queued_message.h"

class ConfigStore;
class IGameLinkWebCommands;
class IWebUser;
class OBLogicGameCommand;

// Sign-in, sign-out and blog posts from inside a game, and the account
// news the games show. A post with a screenshot is a request with its
// callback: the upload's reply adds the blog entry with the stored image's
// address, and the entry's reply goes to the game. Every post is answered:
// one whose upload fails (or cannot be sent, or is cancelled by a
// sign-out) gets a failure with its picture; one whose game leaves is
// dropped with it (the callbacks of a game are bound to a guard that goes
// with its connection).
//
// GUI thread only. Owned by the game link server; the posts under way are
// dropped when it stops, and a reply that comes later answers nobody.
class OBLogicGameWeb : public GameCommandBlock {
 public:
  static constexpr uint32_t kUploadTimeoutMs = 15000;

  OBLogicGameWeb(OBLogicGameCommand& server, EventChain& chain, ConfigStore& config, IWebUser& user,
                 IGameLinkWebCommands& web);

  void Start() override;
  void Stop() override;

  // Games with posts whose replies they still wait for.
  size_t PostingGamesForTesting() const { return posting_games_.size(); }

 private:
  void OnLogin(brx::io::ConnectionId sender, const uint8_t* message, uint32_t length);
  void OnTicketLogin(brx::io::ConnectionId sender, const uint8_t* message, uint32_t length);
  void OnRequestLogin(brx::io::ConnectionId sender, const uint8_t* message, uint32_t length);
  void OnLogout(brx::io::ConnectionId sender, const uint8_t* message, uint32_t length);
  void OnSetNickName(brx::io::ConnectionId sender, const uint8_t* message, uint32_t length);
  void OnPostBlog(brx::io::ConnectionId sender, const uint8_t* message, uint32_t length);

  void OnUserLogin(const payload::SEVENT_RESPONSE_UserLogin& reply);
  void OnUserLoginByTicket(const payload::SEVENT_RESPONSE_UserLoginByTicket& reply);
  void OnUserLogout();
  void OnUploaded(brx::io::ConnectionId game, const std::wstring& text, const UploadReply& reply);
  void OnBlogAdded(brx::io::ConnectionId game, const AddBlogReply& reply);
  void OnDataPrompt();
  void OnUserAccount(const payload::SEVENT_RESPONSE_GetUserAccountByAccount& reply);
  void OnServerTime(const payload::SEVENT_RESPONSE_GetServerDateTime& reply);
  void OnGameDetach(const payload::SEVENT_GAME_DETACH& detach);

  // LOGIN, USERINFO and the new user's settings to every game.
  void AnnounceSignIn(uint8_t login_kind, const std::wstring& account);
  // The text of a post whose game left it empty, in the user's language.
  static std::wstring DefaultPostText(const std::wstring& display_name);

  OBLogicGameCommand& server_;
  ConfigStore& config_;
  IWebUser& user_;
  IGameLinkWebCommands& web_;
  // The replies of each game's posts, bound to the game's connection.
  std::map<brx::io::ConnectionId, ReplyGuard> posting_games_;
};
