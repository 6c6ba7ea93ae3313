#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Writes files on a thread of its own, so that an extraction's decoding
// and the kernel's copying of what it decoded into the files run side by
// side instead of by turns.
//
// Files are handed over one after the other, each as its open descriptor
// (taken over), its bytes in order, then Close or Discard. A file whose
// write, permission change or close fails is removed, and so is every file
// handed over after it: the extraction has failed. At most kMaxQueuedBytes
// wait at any time (the caller blocks), so memory stays bounded however
// large a file is.
class BackgroundFileWriter {
 public:
  static constexpr size_t kChunkBytes = 1 << 20;
  static constexpr size_t kMaxQueuedBytes = 8 * kChunkBytes;

  BackgroundFileWriter();
  // Finishes first.
  ~BackgroundFileWriter();
  BackgroundFileWriter(const BackgroundFileWriter&) = delete;
  BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

  // An empty buffer with room for kChunkBytes (one that was written before
  // where there is one: fresh memory would be faulted in again each time).
  std::vector<char> TakeBuffer();
  // Appends `bytes` to the open file `fd`.
  void Write(int fd, std::vector<char> bytes);
  // Sets the file's permission bits and closes it; `path` is removed if
  // anything failed, and `name` is what Finish reports.
  void Close(int fd, mode_t mode, std::string path, std::string name);
  // Closes and removes a file the caller gave up on.
  void Discard(int fd, std::string path);

  // Whether a file has failed (cheap: for stopping early).
  bool failed() const;
  // Waits until everything handed over is written and closed. False when
  // a file failed, with the name given for the first that did.
  bool Finish(std::string* failed_name);

 private:
  struct Task {
    enum Kind { kData, kClose, kDiscard } kind;
    int fd;
    std::vector<char> bytes;
    mode_t mode;
    std::string path;
    std::string name;
  };

  void Push(Task task);
  void Run();
  // Carries out one task, off the lock.
  void Perform(Task& task);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Task> queue_;
  size_t queued_bytes_ = 0;
  bool busy_ = false;  // the thread holds a task taken from the queue
  bool stopping_ = false;
  bool failed_ = false;
  std::string failed_name_;
  std::vector<std::vector<char>> spare_;
  // The thread's own: whether a write to the file it is on has failed.
  bool file_failed_ = false;
  std::thread thread_;
};
