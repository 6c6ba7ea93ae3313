#include "launcher/extract_7z.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "launcher/background_file_writer.h"
#include "launcher/install_file_ops.h"

namespace {

constexpr size_t kReadBlock = 1 << 16;

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

void Report(IExtractListener* listener, int kind, int code, const std::string& name) {
  if (listener) listener->OnError(kind, code, name);
}

// Hands the current entry's data to `writer` for `path` with `mode`,
// taking what it writes from `*budget`; an error code, 0 on success.
// kWriterFailed when the writer has failed on this or an earlier file: its
// failure is the one to report.
constexpr int kWriterFailed = -1;
int WriteEntry(archive* a, const std::string& path, const std::string& name, mode_t mode,
               uint64_t* budget, BackgroundFileWriter* writer) {
  unlink(path.c_str());  // a read-only file left from an earlier run
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return kExtractErrorFail;
  int result = 0;
  la_int64_t written = 0;
  std::vector<char> chunk = writer->TakeBuffer();
  while (result == 0) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int r = archive_read_data_block(a, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) {
      result = r == ARCHIVE_FATAL && archive_errno(a) == ENOMEM ? kExtractErrorMemory
                                                                : kExtractErrorFail;
      break;
    }
    // 7z data has no gaps; a block that does not follow on is damage.
    if (offset != written) result = kExtractErrorFail;
    if (result == 0 && size > *budget) result = kExtractErrorTooLarge;
    if (result != 0) break;
    *budget -= size;
    written += static_cast<la_int64_t>(size);
    // The block is the reader's until the next read: copied into chunks,
    // which go to the writer as they fill.
    const char* data = static_cast<const char*>(block);
    while (size > 0) {
      size_t room = BackgroundFileWriter::kChunkBytes - chunk.size();
      size_t take = std::min(room, size);
      chunk.insert(chunk.end(), data, data + take);
      data += take;
      size -= take;
      if (chunk.size() == BackgroundFileWriter::kChunkBytes) {
        writer->Write(fd, std::move(chunk));
        chunk = writer->TakeBuffer();
        if (writer->failed()) result = kWriterFailed;
      }
    }
  }
  if (result != 0) {
    writer->Discard(fd, path);
    return result;
  }
  if (!chunk.empty()) writer->Write(fd, std::move(chunk));
  writer->Close(fd, mode, path, name);
  return writer->failed() ? kWriterFailed : 0;
}

// Why an extraction stopped, to be reported once the writer is done.
struct Failure {
  int kind = 0;
  int code = 0;
  std::string name;
};

bool ExtractEntries(archive* a, const std::string& archive_path, const std::string& target,
                    const ExtractLimits& limits, IExtractListener* listener,
                    BackgroundFileWriter* writer, Failure* failure) {
  uint64_t budget = limits.max_bytes;
  FolderMaker folders(0755);
  for (int index = 0;; ++index) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) return true;
    if (static_cast<uint64_t>(index) >= limits.max_entries) {
      *failure = {IExtractListener::kEntry, kExtractErrorTooLarge, archive_path};
      return false;
    }
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      *failure = {index == 0 ? IExtractListener::kDatabase : IExtractListener::kEntry,
                  archive_errno(a), archive_path};
      return false;
    }
    const char* utf8 = archive_entry_pathname_utf8(entry);
    std::string raw = utf8 ? utf8 : "";
    std::string name = SafeEntryPath(raw);
    mode_t type = archive_entry_filetype(entry);
    bool is_link = archive_entry_hardlink(entry) || archive_entry_symlink(entry);
    if (name.empty() || is_link || (type != AE_IFREG && type != AE_IFDIR)) {
      *failure = {IExtractListener::kEntry, kExtractErrorUnsafeName, raw};
      return false;
    }
    std::string path = target + "/" + name;
    if (type == AE_IFDIR) {
      folders.Make(path);
      continue;
    }
    if (listener) listener->OnEntry(index, -1, name);
    size_t slash = path.rfind('/');
    folders.Make(path.substr(0, slash));
    // An entry without write permission for its owner is a read-only file;
    // one without any permission bits has no attributes at all.
    mode_t entry_mode = archive_entry_mode(entry) & 0777;
    mode_t mode = (entry_mode & 0111) ? 0755 : 0644;
    if (entry_mode != 0 && (entry_mode & 0200) == 0) mode &= ~0222;
    if (int code = WriteEntry(a, path, name, mode, &budget, writer)) {
      *failure = {IExtractListener::kEntry, code, name};
      return false;
    }
  }
}

}  // namespace

std::string SafeEntryPath(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return "";
  // A drive prefix ("C:") is as absolute as a leading separator.
  if (name.size() >= 2 && name[1] == ':') return "";
  std::string out;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." || part.size() > NAME_MAX) return "";
    // Control characters have no place in a file name and would break
    // the line-based install journal.
    for (unsigned char c : part)
      if (c < 0x20 || c == 0x7F) return "";
    if (!out.empty()) out += '/';
    out += part;
  }
  return out.size() < PATH_MAX / 2 ? out : "";
}

bool Extract7z(IExtractListener* listener, const std::string& archive_path,
               const std::string& target, const ExtractLimits& limits) {
  std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
  if (!a) {
    Report(listener, IExtractListener::kOpen, ENOMEM, archive_path);
    return false;
  }
  archive_read_support_format_7zip(a.get());
  // Opening reads the signature header; the database comes with the first
  // header read, so a damaged one is reported as kind 1 there.
  if (archive_read_open_filename(a.get(), archive_path.c_str(), kReadBlock) != ARCHIVE_OK) {
    int code = archive_errno(a.get());
    Report(listener,
           code == ENOENT || code == EACCES ? IExtractListener::kOpen : IExtractListener::kDatabase,
           code, archive_path);
    return false;
  }
  // Decoding here, writing on the writer's thread.
  BackgroundFileWriter writer;
  Failure failure;
  bool ok = ExtractEntries(a.get(), archive_path, target, limits, listener, &writer, &failure);
  std::string failed_name;
  if (!writer.Finish(&failed_name)) {
    Report(listener, IExtractListener::kEntry, kExtractErrorFail, failed_name);
    return false;
  }
  if (!ok) Report(listener, failure.kind, failure.code, failure.name);
  return ok;
}
