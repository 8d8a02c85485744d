/*
 * Builds a datalog file's head lines and collects its sample lines until that head can be written.
 * The order is Begin, Add for each line, then Finish. While everything fits in memory, Finish
 * writes head and lines in sequence; after a spill, blanks hold the head's place and PlaceHead
 * fits the real head in.
 */
#include "datalog/datalog_file.h"

#include <algorithm>

#include "base/number_format.h"

namespace kyrin {

std::string DatalogHeader(const DatalogFileFacts& facts, const ChannelSelection& channels,
                          const DatalogFormat& format) {
    const char sep = format.separator;
    std::string text;
    const auto line = [&](std::string_view heading, std::string_view value) {
        text.append(heading);
        text.push_back(sep);
        text.append(value);
        text.append(LineEnd);
    };
    line("File Name", facts.fileName);
    line("Date", facts.date);
    line("Time", facts.time);
    line("Begin Seconds", GeneralDecimalText(facts.beginSeconds, format.decimalSeparator));
    line("End Seconds", GeneralDecimalText(facts.endSeconds, format.decimalSeparator));
    text.append(" ");
    text.append(LineEnd);
    text.append("Sample #");
    text.push_back(sep);
    for (const DatalogChannel& c : DatalogChannels) {
        if (!channels[static_cast<size_t>(c.row)]) continue;
        text.append(c.newDataHeading);
        text.push_back(sep);
        text.append(c.valueHeading);
        text.push_back(sep);
    }
    text.append(LineEnd);
    return text;
}

DatalogLineBuffer::DatalogLineBuffer(size_t memoryLimit) : limit_(std::max<size_t>(memoryLimit, 1)) {}

void DatalogLineBuffer::Reserve(size_t expectedBytes) {
    memory_.reserve(std::min(expectedBytes, limit_));
}

void DatalogLineBuffer::Begin(PendingFile& file, size_t headBytes) {
    memory_.clear();
    file_ = &file;
    // At least 1, because a reserved_ of 0 is how Add and Finish know that nothing has spilled.
    headBytes_ = std::max<size_t>(headBytes, 1);
    reserved_ = 0;
}

bool DatalogLineBuffer::Add(std::string_view line, std::string& reason) {
    // With a limit of 100, 90 bytes held and a line of 20, the 90 go to the file and the 20 start
    // the memory anew. A line longer than the limit is still taken when the memory is empty.
    if (memory_.size() + line.size() > limit_ && !memory_.empty()) {
        if (reserved_ == 0) {
            if (!file_->Write(std::string(headBytes_, ' '), reason)) return false;
            reserved_ = headBytes_;
        }
        if (!file_->Write(memory_, reason)) return false;
        memory_.clear();
    }
    memory_.append(line);
    return true;
}

bool DatalogLineBuffer::Finish(std::string_view head, std::string& reason) {
    if (reserved_ == 0) return file_->Write(head, reason) && file_->Write(memory_, reason);
    return file_->Write(memory_, reason) && file_->PlaceHead(head, reserved_, reason);
}

}  // namespace kyrin
