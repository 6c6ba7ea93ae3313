#pragma once

#include <cstdint>
#include <string>

#include "client/core/event_ids.h"
#include "client/core/event_parameter.h"

// Payloads of the web replies that several parts share, fired on the
// numbered event chain on the main thread (a reply that its requester
// alone needs goes to the request's callback instead: web_replies.h). As
// the core's payloads, they live in namespace `payload` because each
// carries the name of its event id; a handler subscribes to the payload's
// type and takes it as it is:
//
//   subscription_ = chain->Subscribe<payload::SEVENT_RESPONSE_UserLogin>(
//       [this](const payload::SEVENT_RESPONSE_UserLogin& login) { if (login.ok) ... });
//
// `param` (from EVENT_DATA_STRINGPARAM1) is the whole reply text; `text`
// is the reply's Data or, on failure, the server's Message or the
// unknown-error text. Every flag is 0 or 1.
namespace payload {

// A reply that carries only its success.
template <int32_t Id>
struct WebReplyOk : EVENT_DATA_STRINGPARAM1 {
  WebReplyOk(const FromHandle& from, std::wstring reply, bool ok_flag)
      : EVENT_DATA_STRINGPARAM1(Id, from, std::move(reply)), ok(ok_flag ? 1 : 0) {}
  uint8_t ok;
};

// A reply that carries its success and its text.
template <int32_t Id>
struct WebReplyOkText : EVENT_DATA_STRINGPARAM1 {
  WebReplyOkText(const FromHandle& from, std::wstring reply, bool ok_flag, std::wstring text_value)
      : EVENT_DATA_STRINGPARAM1(Id, from, std::move(reply)),
        ok(ok_flag ? 1 : 0),
        text(std::move(text_value)) {}
  uint8_t ok;
  std::wstring text;
};

// A sign-in reply (0 with a password, 1 with a ticket); both carry the
// origin of the sign-in request. On success `text` is the Account, on
// failure the error text. `rejected`: the service refused the sign-in, as
// opposed to a failed exchange or an unreadable reply (remembered
// credentials are cleared only then).
template <int32_t Id>
struct WebLoginReply : WebReplyOkText<Id> {
  WebLoginReply(const FromHandle& from, std::wstring reply, bool ok_flag, std::wstring text_value,
                bool was_rejected)
      : WebReplyOkText<Id>(from, std::move(reply), ok_flag, std::move(text_value)),
        rejected(was_rejected ? 1 : 0) {}
  uint8_t rejected;
};

using SEVENT_RESPONSE_UserLogin = WebLoginReply<::SEVENT_RESPONSE_UserLogin>;
using SEVENT_RESPONSE_UserLoginByTicket = WebLoginReply<::SEVENT_RESPONSE_UserLoginByTicket>;

// Around the clearing of the signed-in user: 3 while the session still
// exists, 4 once it is gone. Origin {0, 0}, empty text.
struct SEVENT_RESPONSE_BeforeUserLogout : EVENT_DATA_STRINGPARAM1 {
  SEVENT_RESPONSE_BeforeUserLogout()
      : EVENT_DATA_STRINGPARAM1(::SEVENT_RESPONSE_BeforeUserLogout, {}, L"") {}
};
struct SEVENT_RESPONSE_UserLogout : EVENT_DATA_STRINGPARAM1 {
  SEVENT_RESPONSE_UserLogout() : EVENT_DATA_STRINGPARAM1(::SEVENT_RESPONSE_UserLogout, {}, L"") {}
};

using SEVENT_RESPONSE_GetUserAccountByAccount =
    WebReplyOkText<::SEVENT_RESPONSE_GetUserAccountByAccount>;
// Also fired, with origin {0, 0} and the address as `param`, for every
// finished head-image download.
using SEVENT_RESPONSE_UpdateUserInfo = WebReplyOk<::SEVENT_RESPONSE_UpdateUserInfo>;

// The new-item counters changed; they are read from the user object.
struct SEVENT_RESPONSE_GetDataPrompt : EVENT_DATA_STRINGPARAM1 {
  SEVENT_RESPONSE_GetDataPrompt(const FromHandle& from, std::wstring reply)
      : EVENT_DATA_STRINGPARAM1(::SEVENT_RESPONSE_GetDataPrompt, from, std::move(reply)) {}
};

// A new-item counter was reset locally; origin {0, 0}.
template <int32_t Id>
struct WebCounterReset : EVENT_DATA {
  WebCounterReset() : EVENT_DATA(Id, {}) {}
};
using SEVENT_RESPONSE_ResetAboutUserCount = WebCounterReset<::SEVENT_RESPONSE_ResetAboutUserCount>;
using SEVENT_RESPONSE_ResetMessageCount = WebCounterReset<::SEVENT_RESPONSE_ResetMessageCount>;
using SEVENT_RESPONSE_ResetFansCount = WebCounterReset<::SEVENT_RESPONSE_ResetFansCount>;
using SEVENT_RESPONSE_ResetMirrorBlogCount =
    WebCounterReset<::SEVENT_RESPONSE_ResetMirrorBlogCount>;

// A blog entry was added, by the main window or by a game, so that the
// main window's page shows it: fired on success only (ok 1), origin {0, 0},
// `param` the whole reply, just before the poster's own callback runs (see
// web_replies.h).
using SEVENT_RESPONSE_Addblog = WebReplyOk<::SEVENT_RESPONSE_Addblog>;

using SEVENT_RESPONSE_GetServerDateTime = WebReplyOkText<::SEVENT_RESPONSE_GetServerDateTime>;

// A server configuration was read; the command-to-server table changed.
struct SEVENT_RESPONSE_DownloadServerConfig : EventParameter {
  SEVENT_RESPONSE_DownloadServerConfig() : EventParameter(::SEVENT_RESPONSE_DownloadServerConfig) {}
};

}  // namespace payload
