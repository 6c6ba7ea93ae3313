#include "launcher/background_file_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

// Writes all of `bytes` to `fd`; false on a failure.
bool WriteAll(int fd, const std::vector<char>& bytes) {
  const char* data = bytes.data();
  size_t size = bytes.size();
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

BackgroundFileWriter::BackgroundFileWriter() : thread_([this] { Run(); }) {}

BackgroundFileWriter::~BackgroundFileWriter() {
  std::string ignored;
  Finish(&ignored);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::vector<char> BackgroundFileWriter::TakeBuffer() {
  std::vector<char> buffer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_.empty()) {
      buffer = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  buffer.clear();
  buffer.reserve(kChunkBytes);
  return buffer;
}

void BackgroundFileWriter::Write(int fd, std::vector<char> bytes) {
  Push(Task{Task::kData, fd, std::move(bytes), 0, {}, {}});
}

void BackgroundFileWriter::Close(int fd, mode_t mode, std::string path, std::string name) {
  Push(Task{Task::kClose, fd, {}, mode, std::move(path), std::move(name)});
}

void BackgroundFileWriter::Discard(int fd, std::string path) {
  Push(Task{Task::kDiscard, fd, {}, 0, std::move(path), {}});
}

bool BackgroundFileWriter::failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

bool BackgroundFileWriter::Finish(std::string* failed_name) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
  if (failed_) *failed_name = failed_name_;
  return !failed_;
}

void BackgroundFileWriter::Push(Task task) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Always room for one, however large: a file's last bytes must go.
  changed_.wait(lock, [this] { return queue_.empty() || queued_bytes_ < kMaxQueuedBytes; });
  queued_bytes_ += task.bytes.size();
  queue_.push_back(std::move(task));
  lock.unlock();
  changed_.notify_all();
}

void BackgroundFileWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing is left
    Task task = std::move(queue_.front());
    queue_.pop_front();
    queued_bytes_ -= task.bytes.size();
    busy_ = true;
    const bool skip = failed_;
    lock.unlock();
    changed_.notify_all();  // room in the queue
    if (skip) file_failed_ = true;
    Perform(task);
    lock.lock();
    if (task.kind == Task::kClose && file_failed_ && !failed_) {
      failed_ = true;
      failed_name_ = task.name;
    }
    if (task.kind != Task::kData) file_failed_ = false;
    if (task.bytes.capacity() > 0 && spare_.size() < 4) spare_.push_back(std::move(task.bytes));
    busy_ = false;
    changed_.notify_all();  // Finish may be waiting
  }
}

void BackgroundFileWriter::Perform(Task& task) {
  switch (task.kind) {
    case Task::kData:
      if (!file_failed_ && !WriteAll(task.fd, task.bytes)) file_failed_ = true;
      return;
    case Task::kClose:
      if (!file_failed_ && fchmod(task.fd, task.mode) != 0) file_failed_ = true;
      if (close(task.fd) != 0) file_failed_ = true;
      if (file_failed_) unlink(task.path.c_str());
      return;
    case Task::kDiscard:
      close(task.fd);
      unlink(task.path.c_str());
      return;
  }
}
