#pragma once

#include <cstddef>
#include <vector>

#include "configuration/register_update.h"
#include "platform/calibrated_delay.h"
#include "platform/delay_service.h"
#include "registers/register_access.h"
#include "registers/register_table.h"
#include "registers/spi_link.h"
#include "support/recording_adapter.h"

namespace kyrin::test {

/// Records every wait with the traffic the adapter had seen before it, so a test sees the order
/// write, wait, read. A wait of 0 returns at once and is not recorded.
class TrafficOrderedDelay final : public DelayService {
  public:
    explicit TrafficOrderedDelay(const RecordingAdapter& adapter) : adapter_(adapter) {}
    void DelayMs(float ms) override {
        if (ms > 0.0f) waits.push_back({ms, adapter_.writtenFrames.size(), adapter_.readAddresses.size()});
    }

    struct Wait {
        float ms;
        size_t framesBefore;
        size_t readsBefore;
        bool operator==(const Wait&) const = default;
    };
    /// The waits of at least `ms` (leaving out, say, a write's own 0.1 ms pause).
    std::vector<Wait> WaitsOfAtLeast(float ms) const {
        std::vector<Wait> longer;
        for (const Wait& w : waits)
            if (w.ms >= ms) longer.push_back(w);
        return longer;
    }
    /// The time waited, in the delay service's 10-microsecond steps.
    double TotalMs() const {
        double total = 0.0;
        for (const Wait& w : waits) total += DelaySteps(w.ms) / 100.0;
        return total;
    }

    std::vector<Wait> waits;

  private:
    const RecordingAdapter& adapter_;
};

/// The register operations over a recording parallel adapter (the USB one beside it stays
/// silent), with the table built and the parallel port chosen.
struct RecordingRegisters {
    RecordingRegisters() {
        BuildRegisterTable(table);
        settings.Interface = InterfaceParallel;
    }

    RegisterTable table;
    Settings settings;
    LastReadRecord lastRead;
    ControlShadows shadows;
    RecordingAdapter parallel, usb;
    SpiLink link{settings, parallel, usb};
    TrafficOrderedDelay delay{parallel};
    RegisterAccess access{table, lastRead, shadows, link, delay};
    RegisterUpdate update{access, lastRead, delay};
};

}  // namespace kyrin::test
