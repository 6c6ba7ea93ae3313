#pragma once

#include <functional>
#include <string>

#include "client/core/web_replies.h"

// What the client's own controls need from the client around them. The
// window that builds a skin fills one and lends it to its builder callback;
// every control made by that callback borrows it, so it must outlive the
// window's control tree.
struct ControlContext {
  // "OBSkin/<game id>": the current game's skin folder, relative to the
  // program folder.
  std::wstring skin_folder;
  // The signed-in user's folder (or the shared one); head images are
  // cached below it.
  std::function<std::wstring()> user_folder;
  // Starts a download of `url` into `file`; `done` runs with its reply.
  // May be empty: then lists show the default head image.
  std::function<void(const std::wstring& url, const std::wstring& file, DownloadDone done)>
      download;
};
