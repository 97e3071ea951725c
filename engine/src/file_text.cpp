#include "engine/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace engine {

bool ReadFileText(const std::string& path, std::string* text, std::string* why, size_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    text->clear();
    *why = std::system_category().message(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    text->clear();
    *why = "it is a folder";
    return false;
  }
  // A file's own size is room enough for one copy of its text (a file that grows is still read whole).
  if (S_ISREG(st.st_mode) && st.st_size > 0 && static_cast<uint64_t>(st.st_size) < max_bytes) {
    // Read straight into the text, asking for a byte more than the size: a read that stops short having
    // brought the whole size is the end (one read instead of two, or more past 64 KB). A text read
    // again into the same string is not cleared first: what it held is written over, not filled in.
    const size_t size = static_cast<size_t>(st.st_size);
    text->resize(size + 1);
    size_t got = 0;
    for (;;) {
      const ssize_t n = ::read(fd, text->data() + got, size + 1 - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        *why = std::system_category().message(errno);
        ::close(fd);
        text->clear();
        return false;
      }
      got += static_cast<size_t>(n);
      if (n == 0 || got == size || got == size + 1) break;
    }
    text->resize(got);
    if (got <= size) {
      ::close(fd);
      return true;
    }
    // It grew: the rest as below.
  } else {
    text->clear();
  }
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
