#include "analysis/datalog_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <streambuf>
#include <system_error>
#include <thread>

#include "analysis/sample_line.h"
#include "datalog/sample_times.h"

namespace kyrin {

namespace {

// Lines of a stream without their CR LF or LF, read in large blocks: files of millions of lines
// are the common case. A line longer than a block ends the reading (no datalog line comes
// near it: this is some other file).
class LineReader {
  public:
    static constexpr size_t BlockBytes = size_t{1} << 20;
    explicit LineReader(std::istream& in) : in_(in), buffer_(BlockBytes) {}

    bool Next(std::string_view& line) {
        while (true) {
            const char* start = buffer_.data() + begin_;
            if (const void* lf = std::memchr(start, '\n', end_ - begin_)) {
                const size_t length = static_cast<const char*>(lf) - start;
                line = TrimCr({start, length});
                begin_ += length + 1;
                consumed_ += static_cast<int64_t>(length) + 1;
                ++number_;
                return true;
            }
            if (eof_) {
                if (begin_ == end_) return false;
                line = TrimCr({start, end_ - begin_});
                consumed_ += static_cast<int64_t>(end_ - begin_);
                begin_ = end_;
                ++number_;
                return true;
            }
            Refill();
        }
    }
    int64_t Number() const { return number_; }
    bool Overlong() const { return overlong_; }
    int64_t Consumed() const { return consumed_; }  // bytes of the lines returned so far

  private:
    static std::string_view TrimCr(std::string_view s) {
        if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
        return s;
    }
    void Refill() {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        if (end_ == buffer_.size()) {
            overlong_ = eof_ = true;
            begin_ = end_ = 0;
            return;
        }
        in_.read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
        end_ += static_cast<size_t>(in_.gcount());
        if (!in_) eof_ = true;
    }

    std::istream& in_;
    std::vector<char> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    bool overlong_ = false;
    int64_t number_ = 0;
    int64_t consumed_ = 0;
};

// The bytes of a pipe or a device opened without blocking: it waits for them a tenth of a
// second at a time, and ends (as at the end of the data) once a stop is requested, also while
// the writer is idle or has not come yet.
class PolledInput final : public std::streambuf {
  public:
    PolledInput(int fd, std::stop_token stop) : fd_(fd), stop_(std::move(stop)), buffer_(64 * 1024) {}

  protected:
    int_type underflow() override {
        while (!stop_.stop_requested()) {
            pollfd ready{.fd = fd_, .events = POLLIN, .revents = 0};
            const int polled = ::poll(&ready, 1, 100);
            if (polled < 0 && errno != EINTR) break;
            if (polled <= 0) continue;
            // A pipe whose writer has not come yet polls as not ready: its empty read below only
            // comes once a writer has been and gone.
            const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
            if (n > 0) {
                setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
                return traits_type::to_int_type(buffer_.front());
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
        }
        return traits_type::eof();
    }

  private:
    int fd_;
    std::stop_token stop_;
    std::vector<char> buffer_;
};

// The fields of a line between separators; a separator that ends the line ends the last field.
class Fields {
  public:
    Fields(std::string_view line, char separator) : rest_(line), separator_(separator) {}
    bool Next(std::string_view& field) {
        if (done_) return false;
        const size_t at = rest_.find(separator_);
        field = rest_.substr(0, at);
        if (at == std::string_view::npos) {
            done_ = true;
        } else {
            rest_.remove_prefix(at + 1);
            done_ = rest_.empty();
        }
        return true;
    }

  private:
    std::string_view rest_;
    char separator_;
    bool done_ = false;
};

// A number as the datalog files write it: general decimal text, with a comma as the decimal
// separator in the tab-separated files. `outOfRange` tells a number too large for a double
// from text that is no number.
std::optional<double> FileNumber(std::string_view text, bool* outOfRange = nullptr) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::array<char, 64> copy{};
    if (text.find(',') != std::string_view::npos) {
        if (text.size() > copy.size()) return std::nullopt;
        std::memcpy(copy.data(), text.data(), text.size());
        std::replace(copy.begin(), copy.begin() + static_cast<ptrdiff_t>(text.size()), ',', '.');
        text = {copy.data(), text.size()};
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (outOfRange) *outOfRange = ec == std::errc::result_out_of_range && end == text.data() + text.size();
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Keeps a value relative to its channel's first one; false when single precision cannot hold
// the difference.
bool Keep(RecordedChannel& c, double value, bool fresh) {
    if (c.values.empty()) c.origin = value;
    const double relative = value - c.origin;
    if (!(std::abs(relative) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
    c.values.push_back(static_cast<float>(relative));
    c.fresh.push_back(fresh);
    c.freshCount += fresh;
    return true;
}

std::string LineError(const LineReader& lines, const std::string& what) {
    if (lines.Overlong())
        return "line " + std::to_string(lines.Number() + 1) + " is too long for a datalog file";
    return "line " + std::to_string(lines.Number()) + ": " + what;
}

// Text from the file for a message: in quotes, and cut short when long.
std::string Quoted(std::string_view text) {
    constexpr size_t Longest = 40;
    return "\"" + std::string(text.substr(0, Longest)) + (text.size() > Longest ? "...\"" : "\"");
}

// How often the plain reading looks for a stop, in lines, and what it says when it stopped.
constexpr int64_t StopPollLines = 1 << 14;
constexpr const char* StoppedText = "the reading was stopped";

const DatalogChannel* ChannelWithHeadings(std::string_view newData, std::string_view value) {
    for (const DatalogChannel& c : DatalogChannels)
        if (c.newDataHeading == newData && c.valueHeading == value) return &c;
    return nullptr;
}

std::string OutOfRange(const RecordedChannel& c) {
    return "a value of " + std::string(c.channel->valueHeading) +
           " is out of range: it lies beyond 3.4E+38 from the channel's first value";
}

struct Column {
    RecordedChannel* channel;  // null: not wanted
};

// Lines 1 to 7 of a datalog file: the facts into `record`, a column for each channel heading
// (null for a channel not wanted). False, with `error` set, when the text is not such a file.
bool ReadHead(LineReader& lines, const ChannelSelection& wanted, DatalogRecord& record,
              std::vector<Column>& columns, std::string& error, int64_t expectedSamples) {
    const bool all = std::none_of(wanted.begin(), wanted.end(), [](bool b) { return b; });
    std::string_view line;
    auto fail = [&](const std::string& what) {
        error = LineError(lines, what);
        return false;
    };

    // Lines 1 to 5: a heading, the separator, a value.
    constexpr std::string_view FirstHeading = "File Name";
    if (!lines.Next(line) && lines.Overlong()) {
        error = LineError(lines, "");
        return false;
    }
    if (line.empty() && lines.Number() == 0) {
        error = "not a datalog file: it is empty";
        return false;
    }
    if (!line.starts_with(FirstHeading) || line.size() == FirstHeading.size() ||
        (line[FirstHeading.size()] != ',' && line[FirstHeading.size()] != '\t')) {
        error = "not a datalog file: it does not begin with \"File Name\" and a separator";
        return false;
    }
    record.separator = line[FirstHeading.size()];
    const char sep = record.separator;
    record.fileName = line.substr(FirstHeading.size() + 1);
    // Nothing when line `heading` is there; else why not.
    const auto headed = [&](std::string_view heading, std::string& value) -> std::optional<std::string> {
        if (!lines.Next(line))
            return LineError(lines, "the file ends before \"" + std::string(heading) + "\"");
        if (!line.starts_with(heading) || line.size() <= heading.size() || line[heading.size()] != sep)
            return LineError(lines, "expected \"" + std::string(heading) + "\"");
        value = line.substr(heading.size() + 1);
        return std::nullopt;
    };
    struct HeadLine {
        std::string_view heading;
        std::string* text;
        double* number;  // null: the value is text
    };
    std::string begin, end;
    for (const HeadLine& h :
         {HeadLine{"Date", &record.date, nullptr}, HeadLine{"Time", &record.time, nullptr},
          HeadLine{"Begin Seconds", &begin, &record.beginSeconds},
          HeadLine{"End Seconds", &end, &record.endSeconds}}) {
        if (std::optional<std::string> missing = headed(h.heading, *h.text)) {
            error = std::move(*missing);
            return false;
        }
        if (!h.number) continue;
        const std::optional<double> value = FileNumber(*h.text);
        if (!value) return fail(std::string(h.heading) + " " + Quoted(*h.text) + " is not a number");
        *h.number = *value;
    }
    // Line 6 is a lone space; line 7 "Sample #", then a new-data and a value heading per channel.
    if (!lines.Next(line) || !lines.Next(line)) {
        error = LineError(lines, "the file ends before \"Sample #\"");
        return false;
    }
    Fields headings(line, sep);
    std::string_view field;
    if (!headings.Next(field) || field != "Sample #") return fail("expected \"Sample #\"");
    ChannelSelection seen{};  // no channel twice: at most twelve columns, and no moving pointers
    record.channels.reserve(DatalogChannels.size());
    std::string_view newDataHeading;
    while (headings.Next(newDataHeading)) {
        std::string_view valueHeading;
        if (!headings.Next(valueHeading))
            return fail("heading " + Quoted(newDataHeading) + " has no value column");
        const DatalogChannel* c = ChannelWithHeadings(newDataHeading, valueHeading);
        if (!c) return fail("unknown columns " + Quoted(newDataHeading) + ", " + Quoted(valueHeading));
        if (seen[static_cast<size_t>(c->row)])
            return fail("the columns of \"" + std::string(valueHeading) + "\" repeat");
        seen[static_cast<size_t>(c->row)] = true;
        if (all || wanted[static_cast<size_t>(c->row)]) {
            RecordedChannel& kept = record.channels.emplace_back(RecordedChannel{c, 0.0, {}, {}, 0});
            kept.values.reserve(static_cast<size_t>(expectedSamples));
            kept.fresh.reserve(static_cast<size_t>(expectedSamples));
            columns.push_back({&kept});
        } else {
            columns.push_back({nullptr});
        }
    }
    if (columns.empty()) return fail("no channel columns");
    return true;
}

}  // namespace

double DatalogRecord::DurationSeconds() const {
    const double d = endSeconds - beginSeconds;
    return d < 0.0 ? d + 86400.0 : d;
}

std::optional<DatalogRecord> ReadDatalog(std::istream& in, const ChannelSelection& wanted, std::string& error,
                                         int64_t expectedSamples, std::stop_token stop) {
    LineReader lines(in);
    DatalogRecord record;
    std::vector<Column> columns;
    if (!ReadHead(lines, wanted, record, columns, error, expectedSamples)) return std::nullopt;
    const char sep = record.separator;
    std::string_view line, field;
    auto fail = [&](const std::string& what) {
        error = LineError(lines, what);
        return std::nullopt;
    };

    // The samples: the sample number, then a flag and a value per channel. Lines as the run
    // writes them take the fast path; any other is looked at closely to accept or explain it.
    std::array<SampleField, DatalogChannels.size()> parsed;
    const std::span<SampleField> parsedColumns(parsed.data(), columns.size());
    for (int64_t read = 0; lines.Next(line); ++read) {
        if (read % StopPollLines == 0 && stop.stop_requested()) {
            error = StoppedText;
            return std::nullopt;
        }
        if (ParseSampleLine(line, sep, parsedColumns, record.lsb)) {
            for (size_t i = 0; i < columns.size(); ++i) {
                if (RecordedChannel* c = columns[i].channel; c && !Keep(*c, parsed[i].value, parsed[i].fresh))
                    return fail(OutOfRange(*c));
            }
            ++record.samples;
            continue;
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;  // a blank line
        Fields fields(line, sep);
        if (!fields.Next(field) || !FileNumber(field)) return fail("no sample number");
        for (const Column& column : columns) {
            std::string_view flag, value;
            if (!fields.Next(flag) || !fields.Next(value))
                return fail("expected " + std::to_string(2 * columns.size() + 1) + " fields");
            if (flag != "0" && flag != "1") return fail("new-data flag " + Quoted(flag));
            bool outOfRange = false;
            const std::optional<double> v = FileNumber(value, &outOfRange);
            if (!v)
                return fail("value " + Quoted(value) +
                            (outOfRange ? " is out of range" : " is not a number"));
            if (record.lsb && value.find_first_of(".,Ee") != std::string_view::npos) record.lsb = false;
            if (RecordedChannel* c = column.channel; c && !Keep(*c, *v, flag == "1"))
                return fail(OutOfRange(*c));
        }
        if (fields.Next(field)) return fail("more fields than the headings name");
        ++record.samples;
    }
    if (lines.Overlong() || in.bad()) return fail("the file could not be read to its end");
    return record;
}

namespace {

// A long regular file is read by several threads at once, each its own stretch of lines. The
// run numbers its samples 1, 2, ...: the last line's number is the number of samples, so the
// columns are allocated once at their size, and each line's number is where its values go.
// Only files whose lines are as the run writes them, numbered so, take this road; at the first
// other line (a blank one, one to look at closely or to refuse, a number out of turn) the file
// is read again the plain way, which accepts or explains it.
class ParallelRead {
  public:
    static constexpr int64_t Least = int64_t{1} << 20;  // smaller files are read the plain way
    static constexpr int64_t StretchLeast = int64_t{1} << 18;
    static constexpr size_t BlockBytes = size_t{4} << 20;

    ParallelRead(int fd, int64_t size, char separator, const std::vector<Column>& columns,
                 std::stop_token stop)
        : fd_(fd), size_(size), sep_(separator), columns_(columns), stop_(stop) {}

    // The samples after the header that ends at byte `offset`; false to read the plain way.
    bool Read(DatalogRecord& record, int64_t offset) {
        std::array<SampleField, DatalogChannels.size()> first, last;
        int64_t firstNumber = 0, total = 0;
        bool whole = true;
        if (size_ <= offset) return false;
        if (!EdgeLine(offset, true, first, firstNumber, whole) || firstNumber != 1) return false;
        if (!EdgeLine(size_, false, last, total, whole) || total < 1) return false;
        for (size_t i = 0; i < columns_.size(); ++i) {
            if (RecordedChannel* c = columns_[i].channel) {
                c->origin = first[i].value;
                c->values.resize(static_cast<size_t>(total));
            }
        }

        const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
        const int64_t stretches =
            std::clamp<int64_t>((size_ - offset) / StretchLeast, 1, std::min<unsigned>(hardware, 8));
        std::vector<Stretch> parts(static_cast<size_t>(stretches));
        std::atomic<bool> failed{false};
        Run(stretches, [&](size_t t) {
            Stretch& part = parts[t];
            part.fresh.resize(columns_.size());
            part.freshCount.assign(columns_.size(), 0);
            const int64_t from = offset + (size_ - offset) * static_cast<int64_t>(t) / stretches;
            const int64_t to = offset + (size_ - offset) * static_cast<int64_t>(t + 1) / stretches;
            if (!Parse(from, to, t == 0, total, part)) failed = true;
        });
        if (failed) return false;
        // The stretches must join up, sample after sample, to the last.
        int64_t next = 1;
        for (const Stretch& part : parts) {
            if (part.samples == 0) continue;
            if (part.firstNumber != next) return false;
            next += part.samples;
            record.lsb = record.lsb && part.whole;
        }
        if (next != total + 1) return false;
        record.samples = total;
        for (size_t i = 0; i < columns_.size(); ++i) {
            RecordedChannel* c = columns_[i].channel;
            if (!c) continue;
            for (const Stretch& part : parts) c->freshCount += part.freshCount[i];
            if (c->freshCount == total || c->freshCount == 0) {
                c->fresh.assign(static_cast<size_t>(total), c->freshCount > 0);
            } else {
                c->fresh.reserve(static_cast<size_t>(total));
                for (const Stretch& part : parts)
                    c->fresh.insert(c->fresh.end(), part.fresh[i].begin(), part.fresh[i].end());
            }
        }
        return true;
    }

  private:
    // What a thread found in its stretch; the values go straight into the columns.
    struct Stretch {
        std::vector<std::vector<bool>> fresh;  // per column
        std::vector<int64_t> freshCount;
        int64_t firstNumber = 0;
        int64_t samples = 0;
        bool whole = true;
    };

    template <class Work>
    static void Run(int64_t count, const Work& work) {
        std::vector<std::thread> threads;
        size_t next = 1;
        try {
            for (; next < static_cast<size_t>(count); ++next) threads.emplace_back(work, next);
        } catch (const std::system_error&) {
            // No more threads to be had: this one takes the rest.
        }
        work(0);
        for (size_t t = next; t < static_cast<size_t>(count); ++t) work(t);
        for (std::thread& th : threads) th.join();
    }

    // The sample line that begins at `at` (first) or ends the file (not first), parsed.
    bool EdgeLine(int64_t at, bool firstLine, std::array<SampleField, DatalogChannels.size()>& fields,
                  int64_t& number, bool& whole) const {
        constexpr int64_t Longest = 1 << 16;
        const int64_t from = firstLine ? at : std::max<int64_t>(0, at - Longest);
        std::string text(static_cast<size_t>(std::min<int64_t>(Longest, firstLine ? size_ - at : at - from)),
                         '\0');
        if (pread(fd_, text.data(), text.size(), from) != static_cast<ssize_t>(text.size())) return false;
        if (firstLine) {
            text.resize(std::min(text.size(), text.find('\n')));
        } else {
            if (!text.empty() && text.back() == '\n') text.pop_back();
            const size_t lf = text.rfind('\n');
            if (lf == std::string::npos) return false;
            text.erase(0, lf + 1);
        }
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return ParseSampleLine(text, sep_, std::span(fields.data(), columns_.size()), whole, &number);
    }

    // Parses the lines that begin in [from, to): a line begins where the byte before it ends a
    // line. Each goes where its sample number says, which must run on by one.
    bool Parse(int64_t from, int64_t to, bool first, int64_t total, Stretch& part) const {
        std::vector<char> block(BlockBytes);
        int64_t at = from;  // the file position of block[0]
        size_t begin = 0, end = 0;
        // False at the end of the file or for a line longer than a block.
        const auto refill = [&] {
            std::memmove(block.data(), block.data() + begin, end - begin);
            at += static_cast<int64_t>(begin);
            end -= begin;
            begin = 0;
            if (end == block.size() || stop_.stop_requested()) return false;
            const ssize_t got =
                pread(fd_, block.data() + end, block.size() - end, at + static_cast<int64_t>(end));
            if (got <= 0) return false;
            end += static_cast<size_t>(got);
            return true;
        };
        if (!first) {
            // Skip to the first line that begins in the stretch.
            char previous = 0;
            if (pread(fd_, &previous, 1, from - 1) != 1) return false;
            if (previous != '\n') {
                while (true) {
                    if (const void* lf = std::memchr(block.data() + begin, '\n', end - begin)) {
                        begin = static_cast<size_t>(static_cast<const char*>(lf) - block.data()) + 1;
                        break;
                    }
                    begin = end;
                    if (!refill()) return at + static_cast<int64_t>(end) >= size_;  // none begins here
                }
            }
        }
        std::array<SampleField, DatalogChannels.size()> parsed;
        const std::span<SampleField> parsedColumns(parsed.data(), columns_.size());
        int64_t expected = 0;  // the number the next line must have (0: any, at the first)
        while (at + static_cast<int64_t>(begin) < to) {
            const void* lf = std::memchr(block.data() + begin, '\n', end - begin);
            if (!lf) {
                if (refill()) continue;
                if (at + static_cast<int64_t>(end) < size_) return false;
                if (begin == end) break;  // the end of the file
                lf = block.data() + end;  // a last line without its line end
            }
            const size_t stop = static_cast<size_t>(static_cast<const char*>(lf) - block.data());
            std::string_view line(block.data() + begin, stop - begin);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            int64_t number = 0;
            if (!ParseSampleLine(line, sep_, parsedColumns, part.whole, &number)) return false;
            if (number < 1 || number > total || (expected && number != expected)) return false;
            if (!expected) part.firstNumber = number;
            expected = number + 1;
            const size_t index = static_cast<size_t>(number - 1);
            for (size_t i = 0; i < columns_.size(); ++i) {
                RecordedChannel* c = columns_[i].channel;
                if (!c) continue;
                const double relative = parsed[i].value - c->origin;
                if (!(std::abs(relative) <= static_cast<double>(std::numeric_limits<float>::max())))
                    return false;
                c->values[index] = static_cast<float>(relative);
                part.fresh[i].push_back(parsed[i].fresh);
                part.freshCount[i] += parsed[i].fresh;
            }
            ++part.samples;
            begin = std::min(stop + 1, end);
        }
        return true;
    }

    int fd_;
    int64_t size_;
    char sep_;
    const std::vector<Column>& columns_;
    std::stop_token stop_;
};

}  // namespace

std::optional<DatalogRecord> ReadDatalogInStretches(const std::filesystem::path& path,
                                                    const ChannelSelection& wanted, std::stop_token stop) {
    std::error_code ec;
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(path, ec));
    if (ec || size < ParallelRead::Least) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (!in || fd < 0) {
        if (fd >= 0) close(fd);
        return std::nullopt;
    }
    LineReader lines(in);
    DatalogRecord record;
    std::vector<Column> columns;
    std::string error;
    bool read = ReadHead(lines, wanted, record, columns, error, 0);
    read = read && ParallelRead(fd, size, record.separator, columns, stop).Read(record, lines.Consumed());
    close(fd);
    if (!read) return std::nullopt;
    return record;
}

std::optional<DatalogRecord> ReadDatalogFile(const std::filesystem::path& path,
                                             const ChannelSelection& wanted, std::string& error,
                                             int* systemError, std::stop_token stop) {
    if (systemError) *systemError = 0;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) {
        error = path.string() + " is a directory";
        if (systemError) *systemError = EISDIR;
        return std::nullopt;
    }
    auto cannotOpen = [&](int number) {
        error = "cannot open " + path.string() + ": " + std::strerror(number);
        if (systemError) *systemError = number;
        return std::nullopt;
    };
    if (!std::filesystem::is_regular_file(status)) {
        // A pipe or a device is opened and read without blocking, so a stop requested while
        // nobody writes to it still ends the reading. It can be read only once: its columns grow.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return cannotOpen(errno);
        PolledInput buffer(fd, stop);
        std::istream in(&buffer);
        std::optional<DatalogRecord> record = ReadDatalog(in, wanted, error, 0, stop);
        ::close(fd);
        if (stop.stop_requested()) {  // what came before the stop may be only part of the data
            record.reset();
            error = StoppedText;
        }
        if (!record) error = path.string() + ": " + error;
        return record;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return cannotOpen(errno);
    // A regular file is counted first, so its columns are allocated once at their size (growing
    // them would hold up to twice the memory for millions of samples), and a long one is read
    // by several threads.
    if (std::optional<DatalogRecord> fast = ReadDatalogInStretches(path, wanted, stop)) return fast;
    int64_t lines = 0;
    std::vector<char> block(1 << 20);
    while (in && !stop.stop_requested()) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        lines += std::count(block.data(), block.data() + in.gcount(), '\n');
    }
    in.clear();
    in.seekg(0);
    std::optional<DatalogRecord> record =
        ReadDatalog(in, wanted, error, std::max<int64_t>(0, lines - 6), stop);
    if (!record) error = path.string() + ": " + error;
    return record;
}

std::optional<std::vector<double>> ReadSampleTimes(std::istream& in, std::string& error) {
    LineReader lines(in);
    std::vector<double> times;
    std::string_view line;
    while (lines.Next(line)) {
        const size_t at = line.find_first_of(",\t");
        if (at == std::string_view::npos || !FileNumber(line.substr(0, at))) continue;  // a heading
        std::string_view rest = line.substr(at + 1);
        rest = rest.substr(0, rest.find_first_of(line[at] == '\t' ? "\t" : ","));
        const std::optional<double> t = FileNumber(rest);
        if (!t) {
            error = LineError(lines, "no time in " + Quoted(line));
            return std::nullopt;
        }
        times.push_back(*t);
    }
    if (lines.Overlong()) {
        error = LineError(lines, "");
        return std::nullopt;
    }
    return times;
}

std::optional<std::filesystem::path> FindSampleTimesFile(const std::filesystem::path& dataFile) {
    const std::filesystem::path candidate =
        dataFile.parent_path() / SampleTimesFileName(dataFile.filename().string());
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    return std::nullopt;
}

std::optional<std::vector<double>> ReadSampleTimesFor(const std::filesystem::path& dataFile,
                                                      const DatalogRecord& record, std::string& problem) {
    problem.clear();
    const std::optional<std::filesystem::path> timesFile = FindSampleTimesFile(dataFile);
    if (!timesFile) return std::nullopt;
    std::ifstream in(*timesFile, std::ios::binary);
    std::string error = "cannot be opened";
    std::optional<std::vector<double>> times = in ? ReadSampleTimes(in, error) : std::nullopt;
    if (times && static_cast<int64_t>(times->size()) != record.samples)
        error = "holds " + std::to_string(times->size()) + " times for " + std::to_string(record.samples) +
                " samples";
    if (!times || static_cast<int64_t>(times->size()) != record.samples) {
        problem = timesFile->string() + ": " + error + "; the time stamps are not used";
        return std::nullopt;
    }
    return times;
}

}  // namespace kyrin
