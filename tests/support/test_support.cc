#include "tests/support/test_support.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace ombrix::test {

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/ombrix-test-XXXXXX";
  char* made = mkdtemp(tmpl.data());
  if (!made) abort();
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* old = getenv(name_.c_str())) old_ = old;
  if (value)
    setenv(name_.c_str(), value->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    setenv(name_.c_str(), old_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto step = std::chrono::microseconds(200);
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(step);
    if (step < std::chrono::milliseconds(20)) step *= 2;
  }
}

namespace {
std::string EnvOr(const char* name, const char* fallback) {
  const char* v = getenv(name);
  return v && *v ? v : fallback;
}
}  // namespace

std::string DistDir() { return EnvOr("OMBRIX_DIST_DIR", OMBRIX_DIST_DIR_DEFAULT); }
std::string SourceDir() { return EnvOr("OMBRIX_SOURCE_DIR", OMBRIX_SOURCE_DIR_DEFAULT); }
std::string BinaryDir() { return EnvOr("OMBRIX_BINARY_DIR", OMBRIX_BINARY_DIR_DEFAULT); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

pid_t FileLockHolder(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  // /proc/locks names each lock's file as "MAJOR:MINOR:INODE" (the device
  // numbers in hex); "->" marks one that waits, which holds nothing. On a
  // layered file system the device may be the lower layer's: a lock on the
  // same inode number counts when its holder has this very file open.
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  const std::string inode = ":" + std::to_string(st.st_ino);
  auto has_open = [&](const std::string& pid) {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + pid + "/fd", ec)) {
      struct stat open_file {};
      if (stat(fd.path().c_str(), &open_file) == 0 && open_file.st_dev == st.st_dev &&
          open_file.st_ino == st.st_ino)
        return true;
    }
    return false;
  };
  std::istringstream locks(ReadFile("/proc/locks"));
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, id;
    fields >> number >> kind;
    if (kind != "FLOCK") continue;
    fields >> mode >> access >> pid >> id;
    const bool same_inode =
        id.size() > inode.size() && id.compare(id.size() - inode.size(), inode.size(), inode) == 0;
    if (id == file || (same_inode && has_open(pid)))
      return static_cast<pid_t>(std::atol(pid.c_str()));
  }
  return 0;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::string FindProgram(const std::string& name) {
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  path += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::vector<std::string> InNetns(const std::string& netns, std::vector<std::string> argv) {
  if (netns.empty()) return argv;
  std::vector<std::string> wrapped = {FindProgram("ip"), "netns", "exec", netns};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

int SocketInNetns(const std::string& netns, int domain, int type) {
  if (netns.empty()) return socket(domain, type, 0);
  // Entering a namespace changes only the calling thread: a short-lived
  // one makes the socket, which keeps its namespace after the thread ends.
  int fd = -1;
  std::thread maker([&] {
    const int ns = open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
    if (ns < 0) return;
    if (setns(ns, CLONE_NEWNET) == 0) fd = socket(domain, type, 0);
    close(ns);
  });
  maker.join();
  return fd;
}

}  // namespace ombrix::test
