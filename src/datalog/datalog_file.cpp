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

DatalogLineBuffer::DatalogLineBuffer(DatalogFileStore& store, std::filesystem::path directory,
                                     size_t memoryLimit)
    : store_(store), directory_(std::move(directory)), limit_(std::max<size_t>(memoryLimit, 1)) {}

void DatalogLineBuffer::Reserve(size_t expectedBytes) {
    memory_.reserve(std::min(expectedBytes, limit_));
}

void DatalogLineBuffer::Clear() {
    memory_.clear();
    scratch_.reset();
}

bool DatalogLineBuffer::Add(std::string_view line, std::string& reason) {
    if (memory_.size() + line.size() > limit_ && !memory_.empty()) {
        if (!scratch_) {
            scratch_ = store_.CreateScratch(directory_, reason);
            if (!scratch_) return false;
        }
        if (!scratch_->Append(memory_, reason)) return false;
        memory_.clear();
    }
    memory_.append(line);
    return true;
}

bool DatalogLineBuffer::WriteTo(PendingFile& target, std::string& reason) {
    if (scratch_ && !scratch_->CopyTo(target, reason)) return false;
    return target.Write(memory_, reason);
}

}  // namespace kyrin
