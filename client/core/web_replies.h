#pragma once

#include <functional>
#include <string>

// The answers of the web requests whose requester alone needs them: the
// request takes a callback, run once on the GUI thread with the reply (a
// failed one when the request could not be sent or a sign-out cancelled
// it). What several parts share goes on the event chain instead.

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
