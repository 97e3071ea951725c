#include "engine/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace engine {

bool ReadFileText(const std::string& path, std::string* text, std::string* why, size_t max_bytes) {
  text->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = std::system_category().message(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    *why = "it is a folder";
    return false;
  }
  // A file's own size is room enough for one copy of its text (a file that grows is still read whole).
  if (S_ISREG(st.st_mode) && st.st_size > 0 && static_cast<uint64_t>(st.st_size) <= max_bytes)
    text->reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      *why = std::system_category().message(errno);
      ::close(fd);
      return false;
    }
    if (text->size() + static_cast<size_t>(n) > max_bytes) {
      *why = "larger than " + std::to_string(max_bytes >> 20) + " MB";
      ::close(fd);
      return false;
    }
    text->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace engine
