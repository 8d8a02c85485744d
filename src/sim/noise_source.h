#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace kyrin {

/// Seeded white noise: the same seed gives the same sequence on every platform, so runs on
/// the simulated sensor are repeatable.
class NoiseSource {
  public:
    explicit NoiseSource(uint64_t seed = 0x6B7972696E2D3132ull) : state_(seed ? seed : 1) {}

    /// A normally distributed value with mean 0 and standard deviation 1.
    double Gaussian() {
        if (haveSpare_) {
            haveSpare_ = false;
            return spare_;
        }
        // Box-Muller on two uniforms in (0, 1].
        const double u1 = Uniform();
        const double u2 = Uniform();
        const double r = std::sqrt(-2.0 * std::log(u1));
        const double a = 2.0 * std::numbers::pi * u2;
        spare_ = r * std::sin(a);
        haveSpare_ = true;
        return r * std::cos(a);
    }

  private:
    double Uniform() {
        // xorshift64*: small, fast and good enough for measurement noise.
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        const uint64_t x = state_ * 0x2545F4914F6CDD1Dull;
        return (static_cast<double>(x >> 11) + 1.0) * (1.0 / 9007199254740992.0);
    }

    uint64_t state_;
    double spare_ = 0.0;
    bool haveSpare_ = false;
};

}  // namespace kyrin
