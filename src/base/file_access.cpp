#include "base/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace kyrin {

namespace {

class SystemAccess final : public FileAccess {
  public:
    int CheckRead(const std::filesystem::path& path) const override { return Check(path, R_OK); }
    int CheckWrite(const std::filesystem::path& path) const override { return Check(path, W_OK); }

  private:
    static int Check(const std::filesystem::path& path, int mode) {
        return ::access(path.c_str(), mode) == 0 ? 0 : errno;
    }
};

}  // namespace

const FileAccess& SystemFileAccess() {
    static const SystemAccess access;
    return access;
}

std::string ErrorText(int error) {
    return std::generic_category().message(error);
}

FileText ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, const FileAccess& access) {
    FileText result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            result.missing = true;
        else
            result.error = ErrorText(errno);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.error = ErrorText(errno);
    } else if (S_ISDIR(st.st_mode)) {
        result.error = ErrorText(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        result.error = "not a regular file";
    } else if (const int denied = access.CheckRead(path); denied != 0) {
        result.error = ErrorText(denied);
    } else {
        result.text.resize(maxBytes);
        std::size_t filled = 0;
        while (filled < maxBytes) {
            const ssize_t n = ::read(fd, result.text.data() + filled, maxBytes - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result.error = ErrorText(errno);
                break;
            }
            if (n == 0) break;
            filled += static_cast<std::size_t>(n);
        }
        result.text.resize(filled);
        if (!result.error.empty()) result.text.clear();
    }
    ::close(fd);
    return result;
}

}  // namespace kyrin
