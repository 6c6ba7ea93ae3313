#pragma once

#include <cstdint>
#include <string>

#include "client/core/web_replies.h"

// The web commands beyond the user's own (those are IWebUser's) that the
// game command handlers start; each answers its caller through its
// callback, on the GUI thread. The web logic lives above the core, so the
// application supplies this; without it every command does nothing.
// GUI thread only.
class IGameLinkWebCommands {
 public:
  virtual ~IGameLinkWebCommands() = default;

  // Uploads a screenshot; the reply names the file and, on success, the
  // stored image's address.
  virtual void Upload(const std::wstring& local_file, uint32_t timeout_ms, UploadDone done) = 0;
  virtual void AddBlog(const std::wstring& content, const std::wstring& post_from,
                       const std::wstring& image_url, const std::wstring& game_id,
                       AddBlogDone done) = 0;
  // The screenshot statistics: id-24 messages and new images since the
  // last report.
  virtual void CommitShot(uint32_t shot_messages, uint32_t new_images) = 0;
};

// No web client: nothing is sent, so no reply comes.
class NullGameLinkWebCommands : public IGameLinkWebCommands {
 public:
  void Upload(const std::wstring&, uint32_t, UploadDone) override {}
  void AddBlog(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
               AddBlogDone) override {}
  void CommitShot(uint32_t, uint32_t) override {}
};
