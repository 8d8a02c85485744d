// Runs on the simulated sensor, through the real links.
#include <gtest/gtest.h>

#include "datalog/datalog_fakes.h"
#include "datalog/datalog_run.h"
#include "support/no_datalog_events.h"
#include "support/simulated_context.h"

namespace kyrin {
namespace {

using test::NoEvents;

// Joins the simulated device with a fixed locale, a temporary folder and a real file store. The
// adapter has to be chosen on `s` before Run, because the sampler is given the link readiness
// worked out from the settings and cards at that moment.
struct SimulatedRun {
    DatalogOutcome Run(const DatalogSettings& settings) {
        const DatalogFormat format = DatalogFormatFor(locale);
        RegisterSampler sampler(s.ctx.device.Registers, s.ctx.device.LastRead, settings.channels,
                                settings.lsb, format,
                                LinkReadiness(s.ctx.device.AppSettings, s.ctx.device.Cards));
        return RunDatalogFiles(settings, format, folder.Path(), sampler, hooks,
                               {s.clock, s.delay, locale, s.messages, files});
    }
    test::SimulatedContext s;
    test::FixedLocale locale;
    test::TemporaryFolder folder;
    PosixFileStore files;
    NoEvents hooks;
};

TEST(DatalogOnTheSimulatedSensor, LogsPlausibleValuesOverBothAdapters) {
    for (const bool usb : {false, true}) {
        SCOPED_TRACE(usb ? "USB card" : "parallel port");
        // A new context for each adapter keeps the files and messages of one out of the other's
        // checks.
        SimulatedRun r;
        if (usb) {
            ASSERT_TRUE(r.s.UseUsbCard());
        }
        DatalogSettings settings;
        settings.samplesPerFile = 20;
        settings.sampleDelayMs = 2;
        settings.channels[SUPPLY_OUT] = true;
        settings.channels[TEMP_OUT] = true;
        EXPECT_EQ(r.Run(settings).end, DatalogEnd::Completed);
        const std::string text = r.folder.Read("DATALOG_1.csv");
        EXPECT_NE(text.find("\r\n20,"), std::string::npos);
        // Supply about 5 V and room temperature: "1,5.0..." or "0,4.9..." then "<flag>,2x.x".
        const size_t last = text.rfind("\r\n20,");
        const std::string line = text.substr(last + 2, text.size() - last - 4);
        float supply = 0, temperature = 0;
        int flag1 = 0, flag2 = 0;
        // All four conversions must succeed, or the range checks below would judge the initial
        // zeros.
        ASSERT_EQ(std::sscanf(line.c_str(), "20,%d,%f,%d,%f,", &flag1, &supply, &flag2, &temperature), 4)
            << line;
        EXPECT_NEAR(supply, 5.0f, 0.3f);
        EXPECT_NEAR(temperature, 25.0f, 10.0f);
        EXPECT_TRUE(r.s.messages.shown.empty());
    }
}

TEST(DatalogOnTheSimulatedSensor, CardUnpluggedMidRunEndsWithItsMessageAndWritesWhatWasSampled) {
    SimulatedRun r;
    ASSERT_TRUE(r.s.UseUsbCard());
    DatalogSettings settings;
    settings.samplesPerFile = 100;
    settings.filesPerSession = 2;
    settings.channels[XGYRO_OUT] = true;
    settings.channels[YGYRO_OUT] = true;
    // Two channels make two reads a sample: samples 1 to 5 use 10 commands, so the card goes while
    // the sixth is being read.
    r.s.sim.card.UnplugAfterCommands(11);  // one command per read: the failure comes in sample 6
    const DatalogOutcome outcome = r.Run(settings);
    EXPECT_EQ(outcome.end, DatalogEnd::LinkFailed);
    // The shortened file still counts, and the second is not started.
    EXPECT_EQ(outcome.filesWritten, 1);
    ASSERT_EQ(r.s.messages.shown.size(), 1u);  // the card's own message, once
    EXPECT_EQ(r.folder.Names(), std::vector<std::string>{"DATALOG_1.csv"});
    const std::string text = r.folder.Read("DATALOG_1.csv");
    EXPECT_TRUE(text.ends_with("\r\n")) << text;
    EXPECT_NE(text.find("\r\n5,"), std::string::npos) << text;
    EXPECT_EQ(text.find("\r\n6,"), std::string::npos) << text;  // the failed sample is not the sensor's
}

}  // namespace
}  // namespace kyrin
