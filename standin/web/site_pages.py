"""The product's web site as the stand-in serves it: the few pages the
client asks of the site.

  GET /                                   the community's front page
  GET /Action/MiniIndex_<game id>.aspx    the events page the main window
      ?sessionid=<session>                shows in its page area: the
                                          signed-in user's name and new-item
                                          counters, the game's events, and
                                          a way back to the diary

The events page reports its load to the client (window.external.CB_OnLoad)
and goes back with window.external.CB_CloseAction; both are all the site
may call of the client.
"""

import html
import re

EVENTS_PATH = re.compile(r"^/Action/MiniIndex_([A-Za-z0-9_-]{1,64})\.aspx$")

STYLE = """
  html, body { margin: 0; padding: 0; font: 12px "Noto Sans CJK SC", sans-serif; color: #37474f; background: #fff; }
  #bar { display: flex; align-items: center; gap: 6px; padding: 6px 8px; background: #e8f1f5; border-bottom: 1px solid #cfdde4; }
  #bar .nick { font-weight: bold; flex: 1; }
  a { color: #2e7d9a; cursor: pointer; text-decoration: none; }
  #counts { display: flex; gap: 8px; padding: 4px 8px; font-size: 11px; }
  #counts b { color: #f08a24; }
  h1 { font-size: 13px; margin: 8px; }
  .event { padding: 8px; border-bottom: 1px solid #eef2f4; }
  .event .when { color: #78909c; font-size: 11px; }
"""

EVENTS = (
    ("截图大赛：晒出你的最佳瞬间", "本周日 20:00 截止"),
    ("组队副本周：经验加倍", "周一至周五全天"),
    ("新人报到：发布第一篇日记领取头像框", "长期有效"),
)

COUNTERS = (("提到我", "NewAboutUserBlogCount"), ("私信", "NewMessageCount"),
            ("粉丝", "NewFansCount"), ("新日记", "NewMirrorBlogCount"))


def page(title, body, script=""):
    return ('<!DOCTYPE html>\n<html lang="zh-CN"><head><meta charset="utf-8"><title>%s</title>'
            "<style>%s</style><script>%s</script></head><body>%s</body></html>\n"
            % (html.escape(title), STYLE, script, body)).encode("utf-8")


def events_page(game_id, user):
    """The events of `game_id` for `user` (None: no valid session)."""
    if user:
        nick = user["NickName"] or user["Account"]
        counters = user["counters"]
    else:
        nick, counters = "未登录", {}
    row = "".join("<span>%s <b>%d</b></span>" % (label, int(counters.get(key, 0))) for label, key in COUNTERS)
    items = "".join('<div class="event"><div>%s</div><div class="when">%s</div></div>'
                    % (html.escape(name), html.escape(when)) for name, when in EVENTS)
    body = ('<div id="bar"><span class="nick">%s</span><a onclick="back()">返回</a></div>'
            '<div id="counts">%s</div><h1>%s · 活动</h1>%s'
            % (html.escape(nick), row, html.escape(game_id), items))
    script = ('function ext() { return window.external && window.external.CB_CloseAction ? window.external : null; }'
              'function back() { if (ext()) ext().CB_CloseAction(); }'
              'window.addEventListener("load", function () {'
              ' if (window.external && window.external.CB_OnLoad) window.external.CB_OnLoad("", "action"); });')
    return page("活动", body, script)


def front_page():
    return page("翎岚社区", '<div id="bar"><span class="nick">翎岚社区</span></div>'
                '<h1>欢迎来到翎岚社区</h1><div class="event">分享你的游戏瞬间。</div>')


def site_page(path, session_user):
    """The bytes of a site page for a GET of `path`, or None when the site
    has no such page. `session_user()` gives the user of the request's
    session, or None."""
    if path == "/":
        return front_page()
    match = EVENTS_PATH.match(path)
    if match:
        return events_page(match.group(1), session_user())
    return None
