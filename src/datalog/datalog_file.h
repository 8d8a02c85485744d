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
/// they go on into the file itself, behind room left for its head lines, so memory stays
/// bounded whatever the number of samples, no second copy takes disk space, and the file written
/// is the same either way. Made once per run, begun again for every file.
class DatalogLineBuffer {
  public:
    static constexpr size_t DefaultMemoryLimit = size_t{64} << 20;

    explicit DatalogLineBuffer(size_t memoryLimit = DefaultMemoryLimit);

    /// Room for `expectedBytes` in memory (never beyond the limit).
    void Reserve(size_t expectedBytes);
    /// Starts the lines of `file`, whose head lines will take about `headBytes`. Drops the lines
    /// held, keeping the memory.
    void Begin(PendingFile& file, size_t headBytes);
    /// Appends one line (its CR LF included); false with the reason when the file failed.
    bool Add(std::string_view line, std::string& reason);
    /// Writes `head` and then every line, in order, to the file begun.
    bool Finish(std::string_view head, std::string& reason);

    /// Bytes of lines held in memory now (for tests of the limit).
    size_t BytesInMemory() const { return memory_.size(); }
    bool Spilled() const { return reserved_ != 0; }

  private:
    size_t limit_;
    std::string memory_;
    PendingFile* file_ = nullptr;
    size_t headBytes_ = 0;
    size_t reserved_ = 0;  // room left at the file's start once lines went into it
};

}  // namespace kyrin
