#include "datalog/datalog_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace kyrin {
namespace {

std::string SystemReason(int error) {
    return std::strerror(error);
}

bool WriteAll(int fd, std::string_view bytes, std::string& reason) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = SystemReason(errno);
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A file created with mkstemp in `directory`, named after `base`; -1 and the reason when not.
int MakeTemporary(const std::filesystem::path& directory, const std::string& base, std::string& path,
                  std::string& reason) {
    path = (directory / ("." + base + ".XXXXXX")).string();
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        reason = SystemReason(errno);
        return -1;
    }
    path = name.data();
    return fd;
}

class PosixPendingFile final : public PendingFile {
  public:
    PosixPendingFile(int fd, std::string temporary, std::filesystem::path finalPath,
                     std::optional<mode_t> replacedMode)
        : fd_(fd),
          temporary_(std::move(temporary)),
          final_(std::move(finalPath)),
          replacedMode_(replacedMode) {}
    ~PosixPendingFile() override {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(temporary_.c_str());
    }

    bool Write(std::string_view bytes, std::string& reason) override { return WriteAll(fd_, bytes, reason); }

    bool Commit(std::string& reason) override {
        // A replaced file keeps its mode; a new one gets the usual permissions.
        if (replacedMode_) {
            ::fchmod(fd_, *replacedMode_);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd_, 0666 & ~mask);
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            reason = SystemReason(errno);
            return false;
        }
        if (::rename(temporary_.c_str(), final_.c_str()) != 0) {
            reason = SystemReason(errno);
            return false;
        }
        committed_ = true;
        return true;
    }

  private:
    int fd_;
    std::string temporary_;
    std::filesystem::path final_;
    std::optional<mode_t> replacedMode_;
    bool committed_ = false;
};

class PosixScratchFile final : public ScratchFile {
  public:
    PosixScratchFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
        ::unlink(path_.c_str());  // gone from the folder at once; the open handle keeps it
    }
    ~PosixScratchFile() override { ::close(fd_); }

    bool Append(std::string_view bytes, std::string& reason) override { return WriteAll(fd_, bytes, reason); }

    bool CopyTo(PendingFile& target, std::string& reason) override {
        std::vector<char> chunk(1 << 20);
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(fd_, chunk.data(), chunk.size(), at);
            if (n < 0) {
                if (errno == EINTR) continue;
                reason = SystemReason(errno);
                return false;
            }
            if (n == 0) return true;
            if (!target.Write(std::string_view(chunk.data(), static_cast<size_t>(n)), reason)) return false;
            at += n;
        }
    }

  private:
    int fd_;
    std::string path_;
};

}  // namespace

bool PosixFileStore::CanWriteIn(const std::filesystem::path& directory) {
    return ::access(directory.c_str(), W_OK | X_OK) == 0;
}

std::unique_ptr<PendingFile> PosixFileStore::Create(const std::filesystem::path& finalPath,
                                                    std::string& reason) {
    // A link is followed: its target is the file replaced, and the link stays.
    std::filesystem::path target = finalPath;
    std::error_code error;
    if (std::filesystem::is_symlink(finalPath, error)) {
        target = std::filesystem::weakly_canonical(finalPath, error);
        if (error) {
            reason = error.message();
            return nullptr;
        }
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        reason = SystemReason(EISDIR);
        return nullptr;
    }
    // A file marked read-only is kept, as opening it for writing would be refused.
    if (exists && ((existing.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) {
        reason = SystemReason(EACCES);
        return nullptr;
    }
    std::string temporary;
    const int fd = MakeTemporary(target.parent_path(), target.filename().string(), temporary, reason);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixPendingFile>(
        fd, std::move(temporary), target,
        exists ? std::optional<mode_t>(existing.st_mode & 07777) : std::nullopt);
}

std::unique_ptr<ScratchFile> PosixFileStore::CreateScratch(const std::filesystem::path& directory,
                                                           std::string& reason) {
    std::string path;
    const int fd = MakeTemporary(directory, "datalog-lines", path, reason);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixScratchFile>(fd, std::move(path));
}

}  // namespace kyrin
