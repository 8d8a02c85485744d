#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "datalog/datalog_file_store.h"
#include "platform/locale.h"

namespace kyrin::test {

/// A locale set by the test: its decimal separator and the date and time texts it gives.
class FixedLocale final : public Locale {
  public:
    explicit FixedLocale(char decimal = '.') : decimal_(decimal) {}
    char DecimalSeparator() override { return decimal_; }
    std::string CurrentDateText() override { return date ? date() : "12/22/26"; }
    std::string CurrentTimeText() override { return time ? time() : "10:15:30"; }

    std::function<std::string()> date;
    std::function<std::string()> time;

  private:
    char decimal_;
};

/// A fresh folder for one test, removed with everything in it afterwards.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kyrin-datalog-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
    }
    /// The names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::filesystem::path path_;
};

/// Real files, with a full disk after `bytesLeft` bytes written in all and names that cannot be
/// created.
class FaultyFileStore final : public DatalogFileStore {
  public:
    bool CanWriteIn(const std::filesystem::path& directory) override { return real.CanWriteIn(directory); }
    std::unique_ptr<PendingFile> Create(const std::filesystem::path& finalPath,
                                        std::string& reason) override {
        if (std::find(uncreatable.begin(), uncreatable.end(), finalPath.filename()) != uncreatable.end()) {
            reason = "Permission denied";
            return nullptr;
        }
        auto file = real.Create(finalPath, reason);
        return file ? std::make_unique<LimitedFile>(std::move(file), *this) : nullptr;
    }
    StemLockResult LockStem(const std::filesystem::path& directory, std::string_view stem) override {
        return real.LockStem(directory, stem);
    }
    std::vector<std::string> RemoveStaleTemporaries(const std::filesystem::path& directory) override {
        return real.RemoveStaleTemporaries(directory);
    }

    PosixFileStore real;
    long long bytesLeft = -1;  // negative: no limit
    std::vector<std::string> uncreatable;
    int headsPlaced = 0;  // files whose lines went in before their head

  private:
    bool Take(std::string_view bytes, std::string& reason) {
        if (bytesLeft < 0) return true;
        if (static_cast<long long>(bytes.size()) > bytesLeft) {
            bytesLeft = 0;
            reason = "No space left on device";
            return false;
        }
        bytesLeft -= static_cast<long long>(bytes.size());
        return true;
    }

    class LimitedFile final : public PendingFile {
      public:
        LimitedFile(std::unique_ptr<PendingFile> inner, FaultyFileStore& store)
            : inner_(std::move(inner)), store_(store) {}
        bool Write(std::string_view bytes, std::string& reason) override {
            return store_.Take(bytes, reason) && inner_->Write(bytes, reason);
        }
        bool PlaceHead(std::string_view head, size_t reserved, std::string& reason) override {
            ++store_.headsPlaced;
            const std::string growth(head.size() > reserved ? head.size() - reserved : 0, ' ');
            return store_.Take(growth, reason) && inner_->PlaceHead(head, reserved, reason);
        }
        bool Commit(std::string& reason) override { return inner_->Commit(reason); }

      private:
        std::unique_ptr<PendingFile> inner_;
        FaultyFileStore& store_;
    };
};

}  // namespace kyrin::test
