#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/port_io.h"

namespace kyrin::test {

/// A port that logs every access in order and answers reads from a script: queued values
/// first, then `constantIn`.
class RecordingPortIo final : public PortIo {
  public:
    struct Access {
        bool out;  // true for Out, false for In
        int32_t port;
        uint8_t value;  // written, or answered
        bool operator==(const Access&) const = default;
    };

    void Out(int32_t port, uint8_t value) override { log.push_back({true, port, value}); }
    uint8_t In(int32_t port) override {
        uint8_t v = constantIn;
        if (!inQueue.empty()) {
            v = inQueue.front();
            inQueue.pop_front();
        }
        log.push_back({false, port, v});
        return v;
    }

    /// The values written to `port`, in order.
    std::vector<uint8_t> OutValues(int32_t port) const {
        std::vector<uint8_t> v;
        for (const Access& a : log)
            if (a.out && a.port == port) v.push_back(a.value);
        return v;
    }
    int InCount(int32_t port) const {
        int n = 0;
        for (const Access& a : log)
            if (!a.out && a.port == port) ++n;
        return n;
    }

    std::vector<Access> log;
    std::deque<uint8_t> inQueue;
    uint8_t constantIn = 0;
};

}  // namespace kyrin::test
