#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kyrin {

/// A file being written under a temporary name beside its final one. Commit puts it in place
/// in one step; a file dropped before Commit leaves nothing behind, and the final name keeps
/// whatever it held before. Failures give false and the system's reason.
class PendingFile {
  public:
    virtual ~PendingFile() = default;
    virtual bool Write(std::string_view bytes, std::string& reason) = 0;
    /// Closes the file and renames it over the final name.
    virtual bool Commit(std::string& reason) = 0;
};

/// A temporary file that is written, read back from its start, and removed when dropped.
class ScratchFile {
  public:
    virtual ~ScratchFile() = default;
    virtual bool Append(std::string_view bytes, std::string& reason) = 0;
    /// Copies everything appended so far to `target`.
    virtual bool CopyTo(PendingFile& target, std::string& reason) = 0;
};

/// Where datalog files are made; the seam tests use to read the files back or inject faults.
class DatalogFileStore {
  public:
    virtual ~DatalogFileStore() = default;
    virtual bool CanWriteIn(const std::filesystem::path& directory) = 0;
    /// Starts the file that will become `finalPath`; nothing when it cannot be created (the folder
    /// cannot be written, the final name is taken by something other than a file, or by a file
    /// that is read-only). A replaced file keeps its mode; a link there has its target replaced.
    virtual std::unique_ptr<PendingFile> Create(const std::filesystem::path& finalPath,
                                                std::string& reason) = 0;
    /// A scratch file in `directory`; nothing when it cannot be made.
    virtual std::unique_ptr<ScratchFile> CreateScratch(const std::filesystem::path& directory,
                                                       std::string& reason) = 0;
};

/// The real files, through POSIX calls.
class PosixFileStore final : public DatalogFileStore {
  public:
    bool CanWriteIn(const std::filesystem::path& directory) override;
    std::unique_ptr<PendingFile> Create(const std::filesystem::path& finalPath, std::string& reason) override;
    std::unique_ptr<ScratchFile> CreateScratch(const std::filesystem::path& directory,
                                               std::string& reason) override;
};

}  // namespace kyrin
