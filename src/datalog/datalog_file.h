#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "datalog/datalog_channels.h"
#include "datalog/datalog_file_store.h"
#include "datalog/datalog_settings.h"

namespace kyrin {

inline constexpr std::string_view LineEnd = "\r\n";

/// What the first five lines of a file say.
struct DatalogFileFacts {
    std::string fileName;  // without the folder
    std::string date;
    std::string time;
    float beginSeconds = 0.0f;
    float endSeconds = 0.0f;
};

/// Lines 1 to 7 of a datalog file: name, date, time, begin and end seconds, a lone space, and the
/// headings of the selected channels in box order; every line ends with CR LF.
std::string DatalogHeader(const DatalogFileFacts& facts, const ChannelSelection& channels,
                          const DatalogFormat& format);

/// The sample lines of one file, in order. Held in memory up to `memoryLimit` bytes; past that
/// they go on to a scratch file in the target folder, so memory stays bounded whatever the
/// number of samples, and the file written is the same either way. Made once per run, emptied
/// for every file.
class DatalogLineBuffer {
  public:
    static constexpr size_t DefaultMemoryLimit = size_t{64} << 20;

    DatalogLineBuffer(DatalogFileStore& store, std::filesystem::path directory,
                      size_t memoryLimit = DefaultMemoryLimit);

    /// Room for `expectedBytes` in memory (never beyond the limit).
    void Reserve(size_t expectedBytes);
    /// Drops every line (and the scratch file), keeping the memory.
    void Clear();
    /// Appends one line (its CR LF included); false with the reason when the scratch file failed.
    bool Add(std::string_view line, std::string& reason);
    /// Writes every line held, in order, to `target`.
    bool WriteTo(PendingFile& target, std::string& reason);

    /// Bytes of lines held in memory now (for tests of the limit).
    size_t BytesInMemory() const { return memory_.size(); }
    bool Spilled() const { return scratch_ != nullptr; }

  private:
    DatalogFileStore& store_;
    std::filesystem::path directory_;
    size_t limit_;
    std::string memory_;
    std::unique_ptr<ScratchFile> scratch_;
};

}  // namespace kyrin
