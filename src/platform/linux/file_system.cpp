/*
 * Implements the calls declared in file_system.h for Linux. Paths are split and joined as UTF-16
 * text with '/' as the only delimiter, and each system call gets the path converted to UTF-8. The
 * existence and size checks use stat, which follows links, while the folder listing uses fstatat
 * without following them. Failures come back as false or -1, except that CombinePath throws and
 * RemoveFile also hands back the system's message.
 */
#include "platform/file_system.h"

#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/linux/system_text.h"
#include "support/error.h"

namespace qx::platform {

bool HasInvalidPathChars(StringView aPath) { return aPath.find(u'\0') != StringView::npos; }

bool IsPathRooted(StringView aPath) { return !aPath.empty() && aPath[0] == kPathDelimiter; }

String CombinePath(StringView aDirectory, StringView aName) {
  if (HasInvalidPathChars(aDirectory) || HasInvalidPathChars(aName))
    throw Error(u"Illegal characters in path.");
  if (aDirectory.empty() || IsPathRooted(aName)) return String(aName);
  String out(aDirectory);
  // The directory is not empty here, so back() has a character to read; "/a" + "b" and "/a/" + "b"
  // both give "/a/b".
  if (out.back() != kPathDelimiter) out += kPathDelimiter;
  out.append(aName);
  return out;
}

String ExtractFileName(StringView aPath) {
  const size_t slash = aPath.rfind(kPathDelimiter);
  return String(slash == StringView::npos ? aPath : aPath.substr(slash + 1));
}

String ExtractFileDir(StringView aPath) {
  const size_t slash = aPath.rfind(kPathDelimiter);
  if (slash == StringView::npos) return String();
  // A slash at position 0 keeps the root, so "/x" gives "/" rather than an empty string, while
  // "/a/b" gives "/a".
  return String(aPath.substr(0, slash == 0 ? 1 : slash));
}

String RemoveFileExtension(StringView aPath) {
  const size_t slash = aPath.rfind(kPathDelimiter);
  const size_t dot = aPath.rfind(u'.');
  // A dot counts only after the last slash, so "/a.d/f" stays whole and "/a/f.tar.gz" gives
  // "/a/f.tar".
  if (dot == StringView::npos || (slash != StringView::npos && dot < slash)) return String(aPath);
  return String(aPath.substr(0, dot));
}

bool ForceDirectories(StringView aPath) {
  if (aPath.empty() || HasInvalidPathChars(aPath)) return false;
  const std::string path = ToUtf8(aPath);
  // Each prefix that ends before a '/' is made, and then the whole path, so "/a/b" tries "/a" and
  // then "/a/b". Starting at 1 keeps a leading '/' from asking for an empty path. EEXIST passes at
  // every step, so a plain file in the way is caught only by the final stat.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(StringView aPath) {
  struct stat st{};
  return ::stat(ToUtf8(aPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(StringView aPath) {
  struct stat st{};
  return ::stat(ToUtf8(aPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t GetFileSize(StringView aPath) {
  struct stat st{};
  // stat follows links, so a link reports the size of its target.
  if (::stat(ToUtf8(aPath).c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool RenameFile(StringView aFrom, StringView aTo) {
  return std::rename(ToUtf8(aFrom).c_str(), ToUtf8(aTo).c_str()) == 0;
}

bool DeleteFile(StringView aPath) { return ::unlink(ToUtf8(aPath).c_str()) == 0; }

bool ListPlainFiles(StringView aDirectory, std::vector<String>& aNames) {
  aNames.clear();
  if (aDirectory.empty() || HasInvalidPathChars(aDirectory)) return false;
  DIR* dir = ::opendir(ToUtf8(aDirectory).c_str());
  if (dir == nullptr) return false;
  const int fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // A link is never followed: whatever it leads to is not this folder's file.
    struct stat st{};
    // The name is looked up relative to the opened folder's descriptor; "." and ".." drop out here
    // because they are directories.
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // If the round trip through UTF-16 changes the bytes, a path built from the text would not
    // name this entry.
    const String text = FromUtf8(name);
    if (ToUtf8(text) == name) aNames.push_back(text);  // bytes that are no UTF-8 name no file of ours
  }
  ::closedir(dir);
  return true;
}

bool RemoveFile(StringView aPath, String& aReason) {
  if (HasInvalidPathChars(aPath)) {
    // An embedded NUL would cut the C string handed to unlink short, so the path is refused with
    // EINVAL's message and no call is made.
    aReason = SystemMessage(EINVAL);
    return false;
  }
  if (::unlink(ToUtf8(aPath).c_str()) == 0) return true;
  aReason = SystemMessage(errno);
  return false;
}

bool AppendToFile(StringView aPath, std::string_view aBytes) {
  // O_APPEND puts each write at the current end, even while other writers append to the same file;
  // the 0666 mode is reduced by the process umask.
  const int fd = ::open(ToUtf8(aPath).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  while (!aBytes.empty()) {
    const ssize_t n = ::write(fd, aBytes.data(), aBytes.size());
    // A signal before any byte is written brings a retry. A short write leaves the rest for the
    // next pass, and a zero return ends the loop so it cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    aBytes.remove_prefix(static_cast<size_t>(n));
  }
  // Closing is the flush: every line is on the file before the next one is taken.
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool ReadSmallFile(StringView aPath, std::string& aBytes, size_t aMaxBytes) {
  const int fd = ::open(ToUtf8(aPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  aBytes.clear();
  char buffer[4096];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The limit is checked before appending, so a file of exactly aMaxBytes passes. With aMaxBytes
    // 10, a 12-byte file fails on its first read, and aBytes keeps whatever came before the
    // failure.
    if (n < 0 || aBytes.size() + static_cast<size_t>(n) > aMaxBytes) {
      ok = false;
      break;
    }
    if (n == 0) break;
    aBytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
}

String TemporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as unset.
  return dir != nullptr && *dir != '\0' ? FromUtf8(dir) : String(u"/tmp");
}

}  // namespace qx::platform
