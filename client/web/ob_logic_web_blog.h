#pragma once

#include <cstdint>
#include <string>

#include "client/core/web_replies.h"

struct JoberDescReturn_Web;
class WebLogicManager;

// Screenshot upload and blog posts. Each request answers its requester
// alone, through its callback; a post that succeeded is also fired as
// event 19, since the main window's page shows every new entry, whoever
// posted it. A post or an upload that cannot be sent (nobody signed in, no
// server known) or that a sign-out cancels before it ran still answers,
// ok false with the unknown-error text, so a waiting game or window is
// never left hanging. Main thread only.
class OBLogicWeb_Blog {
 public:
  void SetManager(WebLogicManager* manager) { manager_ = manager; }

  // "AddBlog" with the image address an upload returned (or empty).
  void AddBlog(const std::wstring& content, const std::wstring& post_from,
               const std::wstring& image_url, const std::wstring& game_id, AddBlogDone done);
  // Posts the file's bytes to the image storage server's "UploadFile.axd";
  // the reply carries the stored image's address.
  void Upload(const std::wstring& local_file, uint32_t timeout_ms, UploadDone done);

 private:
  void OnAddBlogReply(const JoberDescReturn_Web* result, const AddBlogDone& done);

  WebLogicManager* manager_ = nullptr;
};
