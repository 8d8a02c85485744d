#include "analysis/datalog_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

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
                ++number_;
                return true;
            }
            if (eof_) {
                if (begin_ == end_) return false;
                line = TrimCr({start, end_ - begin_});
                begin_ = end_;
                ++number_;
                return true;
            }
            Refill();
        }
    }
    int64_t Number() const { return number_; }
    bool Overlong() const { return overlong_; }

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

}  // namespace

double DatalogRecord::DurationSeconds() const {
    const double d = endSeconds - beginSeconds;
    return d < 0.0 ? d + 86400.0 : d;
}

std::optional<DatalogRecord> ReadDatalog(std::istream& in, const ChannelSelection& wanted, std::string& error,
                                         int64_t expectedSamples) {
    const bool all = std::none_of(wanted.begin(), wanted.end(), [](bool b) { return b; });
    LineReader lines(in);
    DatalogRecord record;
    std::string_view line;
    auto fail = [&](const std::string& what) {
        error = LineError(lines, what);
        return std::nullopt;
    };

    // Lines 1 to 5: a heading, the separator, a value.
    constexpr std::string_view FirstHeading = "File Name";
    if (!lines.Next(line) && lines.Overlong()) {
        error = LineError(lines, "");
        return std::nullopt;
    }
    if (line.empty() && lines.Number() == 0) {
        error = "not a datalog file: it is empty";
        return std::nullopt;
    }
    if (!line.starts_with(FirstHeading) || line.size() == FirstHeading.size() ||
        (line[FirstHeading.size()] != ',' && line[FirstHeading.size()] != '\t')) {
        error = "not a datalog file: it does not begin with \"File Name\" and a separator";
        return std::nullopt;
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
            return std::nullopt;
        }
        if (!h.number) continue;
        const std::optional<double> value = FileNumber(*h.text);
        if (!value) return fail(std::string(h.heading) + " " + Quoted(*h.text) + " is not a number");
        *h.number = *value;
    }
    // Line 6 is a lone space; line 7 "Sample #", then a new-data and a value heading per channel.
    if (!lines.Next(line) || !lines.Next(line)) {
        error = LineError(lines, "the file ends before \"Sample #\"");
        return std::nullopt;
    }
    Fields headings(line, sep);
    std::string_view field;
    if (!headings.Next(field) || field != "Sample #") return fail("expected \"Sample #\"");
    std::vector<Column> columns;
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

    // The samples: the sample number, then a flag and a value per channel. Lines as the run
    // writes them take the fast path; any other is looked at closely to accept or explain it.
    std::array<SampleField, DatalogChannels.size()> parsed;
    const std::span<SampleField> parsedColumns(parsed.data(), columns.size());
    while (lines.Next(line)) {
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

std::optional<DatalogRecord> ReadDatalogFile(const std::filesystem::path& path,
                                             const ChannelSelection& wanted, std::string& error,
                                             int* systemError) {
    if (systemError) *systemError = 0;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) {
        error = path.string() + " is a directory";
        if (systemError) *systemError = EISDIR;
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int number = errno;
        error = "cannot open " + path.string() + ": " + std::strerror(number);
        if (systemError) *systemError = number;
        return std::nullopt;
    }
    // A first pass counts the lines, so the columns are allocated once at their size: growing
    // them would hold up to twice the memory for millions of samples. A pipe can be read only
    // once: its columns grow.
    int64_t lines = 0;
    if (std::filesystem::is_regular_file(status)) {
        std::vector<char> block(1 << 20);
        while (in) {
            in.read(block.data(), static_cast<std::streamsize>(block.size()));
            lines += std::count(block.data(), block.data() + in.gcount(), '\n');
        }
        in.clear();
        in.seekg(0);
    }
    std::optional<DatalogRecord> record = ReadDatalog(in, wanted, error, std::max<int64_t>(0, lines - 6));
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
