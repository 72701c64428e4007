#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/memory/memory_platform.h"

namespace zel::platform::memory {

std::string PosixFiles::native(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

bool PosixFiles::injected(FileCall call, const std::string& path) const {
  if (!fault) return false;
  const int error = fault(call, path);
  if (error == 0) return false;
  errno = error;
  return true;
}

bool PosixFiles::read(const std::string& path, std::vector<std::uint8_t>& out) {
  out.clear();
  const int fd = injected(FileCall::Open, path) ? -1 : ::open(native(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (injected(FileCall::Stat, path) || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  try {
    out.resize(static_cast<std::size_t>(st.st_size));
  } catch (...) {
    ::close(fd);
    throw;
  }
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = injected(FileCall::Read, path) ? -1 : ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A read that fails is no shorter file: the caller gets nothing rather than a part.
      out.clear();
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  ::close(fd);
  return true;
}

bool PosixFiles::write_replace(const std::string& path, std::span<const std::span<const std::uint8_t>> parts) {
  ++writes;
  if (fail_writes || fail_write_paths.count(path)) return false;
  const std::string target = native(path);
  const std::string temp = target + ".tmp";
  const int fd =
      injected(FileCall::Create, path) ? -1 : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (auto part : parts) {
    std::size_t done = 0;
    while (ok && done < part.size()) {
      const ssize_t n = injected(FileCall::Write, path) ? -1 : ::write(fd, part.data() + done, part.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        ok = false;
      else
        done += static_cast<std::size_t>(n);
    }
  }
  ok = ok && !injected(FileCall::Flush, path) && (!flush_to_disk || ::fsync(fd) == 0);
  const bool closed = ::close(fd) == 0;  // the descriptor goes even when the close reports an error
  ok = closed && !injected(FileCall::Close, path) && ok;
  if (ok) ok = !injected(FileCall::Rename, path) && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool PosixFiles::make_folder(const std::string& path) {
  if (fail_make_folder) return false;
  if (injected(FileCall::MakeFolder, path)) return false;
  return ::mkdir(native(path).c_str(), 0755) == 0;
}

std::vector<std::string> PosixFiles::list_folder(const std::string& path) {
  std::vector<std::string> names;
  const std::string dir = native(path);
  DIR* d = injected(FileCall::OpenFolder, path) ? nullptr : ::opendir(dir.c_str());
  if (!d) return names;
  for (;;) {
    errno = 0;
    dirent* e = injected(FileCall::NextEntry, path) ? nullptr : ::readdir(d);
    if (!e) {
      // The end, or a folder that could not be read to it: a part of a list is no list.
      if (errno != 0) names.clear();
      break;
    }
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;  // hidden
    // The entry's type where the folder tells it (no call per file in a folder of thousands); a
    // link, or a file system that does not tell, is looked at.
    struct stat st {};
    if (injected(FileCall::EntryStat, path)) continue;
    if (e->d_type != DT_REG && (::stat((dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))) continue;
    names.push_back(name);
  }
  ::closedir(d);
  if (after_list) after_list(path);
  return names;
}

bool PosixFiles::exists(const std::string& path) {
  struct stat st {};
  if (injected(FileCall::Exists, path)) return false;
  return ::stat(native(path).c_str(), &st) == 0;
}

}  // namespace zel::platform::memory
