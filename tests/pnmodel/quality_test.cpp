// The first look at bricks four at a time gives, brick for brick, the bits of the first look at
// one: lint's findings and totals must not depend on which of the two measured a brick.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "pnmodel/lint/quality.h"

namespace insp = pngen::pnmodel;

namespace {

struct Brick {
  float x[8], y[8], z[8];
};

Brick box(float a, float b, float c) {
  Brick k;
  const int u[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  for (int i = 0; i < 8; ++i) k.x[i] = a * u[i][0], k.y[i] = b * u[i][1], k.z[i] = c * u[i][2];
  return k;
}

/// Bricks that fall on every side of every limit: sound, thin, sheared, tapered, inverted,
/// collapsed, and with coordinates that are not finite.
std::vector<Brick> bricks() {
  std::vector<Brick> out = {box(1, 1, 1), box(100, 100, 0.1f), box(0.01f, 10, 1), box(2, 3, 4), box(1, 1, 0)};
  Brick b = box(1, 1, 1);
  b.x[6] = 5;  // tapered
  out.push_back(b);
  b = box(1, 1, 1);
  for (int i = 4; i < 8; ++i) b.x[i] += 3;  // sheared
  out.push_back(b);
  b = box(1, 1, 1);
  b.z[4] = -1;  // inverted at a corner
  out.push_back(b);
  b = box(1, 1, 1);
  b.x[5] = b.x[4], b.y[5] = b.y[4], b.z[5] = b.z[4];  // two corners in one place
  out.push_back(b);
  b = box(1, 1, 1);
  b.y[2] = std::numeric_limits<float>::infinity();
  out.push_back(b);
  b = box(1, 1, 1);
  b.x[0] = std::numeric_limits<float>::quiet_NaN();
  out.push_back(b);
  b = box(3e38f, 1, 1);
  out.push_back(b);
  // Perturbed unit cubes, from barely to badly.
  std::mt19937 rng(20261225);
  for (float amp : {0.001f, 0.05f, 0.2f, 0.45f, 0.9f, 2.0f})
    for (int n = 0; n < 200; ++n) {
      std::uniform_real_distribution<float> d(-amp, amp);
      b = box(1, 1, 1);
      for (int i = 0; i < 8; ++i) b.x[i] += d(rng), b.y[i] += d(rng), b.z[i] += d(rng);
      out.push_back(b);
    }
  return out;
}

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

}  // namespace

TEST(HexGlance, FourAtATimeGiveTheBitsOfOne) {
  const std::vector<Brick> all = bricks();
  const insp::HexLimits limits[] = {{}, {0.2, 30, 0.95, 0.9}, {0.5, 2, 0.1, 0.05}, {0, 1e300, 1e300, 1e300}};
  for (const insp::HexLimits& lim : limits)
    for (std::size_t first = 0; first < all.size(); ++first) {
      // Each brick in every lane: the three others its neighbours in the table.
      float x[8][4], y[8][4], z[8][4];
      for (int j = 0; j < 4; ++j) {
        const Brick& b = all[(first + static_cast<std::size_t>(j)) % all.size()];
        for (int k = 0; k < 8; ++k) x[k][j] = b.x[k], y[k][j] = b.y[k], z[k][j] = b.z[k];
      }
      insp::HexGlance four[4];
      insp::hex_glance4(x, y, z, lim, four);
      for (int j = 0; j < 4; ++j) {
        const Brick& b = all[(first + static_cast<std::size_t>(j)) % all.size()];
        const insp::HexGlance one = insp::hex_glance(b.x, b.y, b.z, lim);
        SCOPED_TRACE("brick " + std::to_string((first + static_cast<std::size_t>(j)) % all.size()) + ", limit q " +
                     std::to_string(lim.q));
        EXPECT_EQ(four[j].good, one.good);
        // NaN volumes are alike whatever their sign bit.
        EXPECT_TRUE(same_bits(four[j].volume, one.volume) || (std::isnan(four[j].volume) && std::isnan(one.volume)));
        for (int k = 0; k < 8; ++k)
          EXPECT_EQ(std::bit_cast<std::uint32_t>(four[j].edge2[k]), std::bit_cast<std::uint32_t>(one.edge2[k]))
              << "corner " << k;
      }
    }
}
