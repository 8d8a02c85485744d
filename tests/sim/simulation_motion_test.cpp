// The motion and magnetic surroundings of the simulated sensor, from KYRIN_SIM_MOTION.
#include "sim/simulation_motion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kyrin {
namespace {

TEST(SimulationMotion, ItemsAreCheckedBeforeAnyIsApplied) {
    const struct {
        const char* spec;
        bool accepted;
    } cases[] = {
        {"tumble", true},
        {"field=600,hard=1:2:3,soft=1:1:0.5", true},
        {"", true},
        {"tumble,wobble", false},
        {"tumble,hard=1:2", false},
        {"soft=1:0:1", false},
        {"field=-3", false},
        {"tumble=1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        SimulatedSensor::Scene scene;
        const std::optional<std::string> problem = ApplySimulationMotion(scene, c.spec);
        EXPECT_EQ(!problem, c.accepted);
        if (problem) {
            EXPECT_FALSE(scene.tumbling);
        }
    }
    SimulatedSensor::Scene scene;
    ASSERT_FALSE(ApplySimulationMotion(scene, "field=994.0, hard=1:-2:3.5"));
    EXPECT_NEAR(std::hypot(scene.field[0], scene.field[1], scene.field[2]), 994.0, 1e-9);
    EXPECT_NEAR(scene.field[0] / scene.field[2], 250.0 / 430.0, 1e-12);  // the direction kept
    EXPECT_EQ(scene.hardIron, (std::array<double, 3>{1.0, -2.0, 3.5}));
}

}  // namespace
}  // namespace kyrin
