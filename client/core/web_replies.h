#pragma once

#include <functional>
#include <string>

// The answers of the web requests whose requester alone needs them: the
// request takes a callback, run at most once on the GUI thread with the
// reply. The upload and the post always answer (a failed reply when the
// request could not be sent or a sign-out cancelled it); the others answer
// only a request that went out and was not cancelled. What several parts
// share goes on the event chain instead.

// The blog image upload.
struct UploadReply {
  bool ok = false;
  std::wstring local_file;  // the file sent
  // On success the stored image's address; else the unknown-error text, or
  // empty when the file could not be read.
  std::wstring text;
  std::wstring reply;  // the whole reply text
};
using UploadDone = std::function<void(const UploadReply&)>;

// A blog post.
struct AddBlogReply {
  bool ok = false;
  std::wstring reply;  // the whole reply text
};
using AddBlogDone = std::function<void(const AddBlogReply&)>;

// The user's feedback ("RecommendedAdd").
struct FeedbackReply {
  bool ok = false;     // the exchange worked; the reply's Status says whether it was taken
  std::wstring reply;  // the whole reply text
};
using FeedbackDone = std::function<void(const FeedbackReply&)>;

// A command whose answer is the reply's Data: the friend search and the
// game friends (lists of users), the game roles, the avatar key, a follow.
struct DataReply {
  bool ok = false;
  // On success the reply's Data; else the server's Message or the
  // unknown-error text.
  std::wstring text;
  std::wstring reply;  // the whole reply text
};
using DataDone = std::function<void(const DataReply&)>;

// A file download.
struct DownloadReply {
  bool ok = false;
  std::wstring url;         // the address as it was asked for
  std::wstring local_file;  // the file written (as it was before on failure)
};
using DownloadDone = std::function<void(const DownloadReply&)>;
