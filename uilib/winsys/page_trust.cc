#include "uilib/winsys/page_trust.h"

#include <filesystem>
#include <system_error>

#include "uilib/winsys/browser_host.h"

namespace uilib {
namespace {

constexpr char kFileScheme[] = "file://";

bool IsFileUrl(const std::string& url) { return HasScheme(url, kFileScheme); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a local file: address, percent-decoded; false for another
// host, a decoded NUL (the system would read a shorter path than the
// loader) or no path at all.
bool DecodedPath(const std::string& url, std::string* path) {
  if (!IsFileUrl(url)) return false;
  size_t start = sizeof(kFileScheme) - 1;
  size_t slash = url.find('/', start);
  if (slash == std::string::npos) return false;
  std::string host = url.substr(start, slash - start);
  if (!host.empty() && host != "localhost") return false;
  size_t end = url.find_first_of("?#", slash);
  std::string raw = url.substr(slash, end == std::string::npos ? std::string::npos : end - slash);
  path->clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    int high = 0, low = 0;
    if (raw[i] == '%' && i + 2 < raw.size() && (high = HexValue(raw[i + 1])) >= 0 &&
        (low = HexValue(raw[i + 2])) >= 0) {
      char c = static_cast<char>(high * 16 + low);
      if (c == '\0') return false;
      *path += c;
      i += 2;
    } else {
      *path += raw[i];
    }
  }
  return true;
}

// The resolved form of a local path (see LoadedLocalFile), empty when it
// does not exist.
std::string Resolved(const std::string& path) {
  std::error_code error;
  std::filesystem::path real =
      std::filesystem::canonical(std::filesystem::path(path).lexically_normal(), error);
  return error ? std::string() : real.string();
}

}  // namespace

std::string LoadedLocalFile(const std::string& url) {
  std::string path;
  if (!DecodedPath(url, &path)) return "";
  std::string real = Resolved(path);
  std::error_code error;
  if (real.empty() || !std::filesystem::is_regular_file(real, error)) return "";
  return real;
}

bool PageTrusted(const std::string& url, const std::vector<std::string>& prefixes) {
  std::string file;  // what `url` loads, found once a file: prefix asks
  bool file_known = false;
  for (const std::string& prefix : prefixes) {
    if (!UrlAllowed(url, {prefix})) continue;
    if (!IsFileUrl(prefix)) return true;
    if (!file_known) {
      file = LoadedLocalFile(url);
      file_known = true;
    }
    if (file.empty()) continue;
    std::string place;
    if (!DecodedPath(prefix, &place)) continue;
    if (!place.empty() && place.back() == '/') {
      std::string folder = Resolved(place);
      if (!folder.empty() && file.compare(0, folder.size() + 1, folder + "/") == 0) return true;
    } else if (file == LoadedLocalFile(prefix)) {
      return true;
    }
  }
  return false;
}

std::string RealLocalPageUrl(const std::string& url) {
  std::string file = LoadedLocalFile(url);
  if (file.empty()) return "";
  size_t rest = url.find_first_of("?#", sizeof(kFileScheme) - 1);
  return FileUrl(file) + (rest == std::string::npos ? std::string() : url.substr(rest));
}

}  // namespace uilib
