// Random numbers: in range at the edges of int and float, unbiased, and the
// same sequence for a seed on every run and build.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include <engine/core/Random.h>

using namespace Engine;

TEST(Random, SeededSequencesRepeatStayInRangeAndAreEven) {
    Random::SetSeed(42);
    std::vector<int> first;
    for (int i = 0; i < 4; ++i)
        first.push_back(Random::Int(0, 1000000));
    // Pinned: a replay or a level made from a seed must not change with a build.
    EXPECT_EQ(first, (std::vector<int>{761559, 418087, 448115, 266133}));
    Random::SetSeed(42);
    for (int v : first)
        EXPECT_EQ(Random::Int(0, 1000000), v);
    // A saved state goes on where it stood, as a loaded game must.
    Random::SetSeed(42);
    Random::Int(0, 1000000);
    const uint64_t saved = Random::GetState();
    Random::SetSeed(1);
    Random::SetState(saved);
    for (size_t i = 1; i < first.size(); ++i)
        EXPECT_EQ(Random::Int(0, 1000000), first[i]);

    // A deck dealt from a seed is the same deal on every build, every card in it once.
    Random::SetSeed(42);
    std::vector<int> deck{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Random::Shuffle(deck);
    EXPECT_EQ(deck, (std::vector<int>{6, 0, 4, 9, 2, 5, 1, 8, 3, 7}));

    struct IntRange {
        int lo, hi;
        bool endsSeen;
    };
    for (const IntRange r : {IntRange{0, 0, true},
                             {5, 1, true},
                             {-3, 3, true},
                             {INT_MAX - 1, INT_MAX, true},
                             {INT_MIN, INT_MIN + 1, true},
                             {INT_MIN, INT_MAX, false}}) {
        const int lo = std::min(r.lo, r.hi), hi = std::max(r.lo, r.hi);
        bool sawLo = false, sawHi = false;
        for (int i = 0; i < 2000; ++i) {
            const int v = Random::Int(r.lo, r.hi);
            ASSERT_TRUE(v >= lo && v <= hi) << v << " from " << r.lo << ".." << r.hi;
            sawLo |= v == lo;
            sawHi |= v == hi;
        }
        EXPECT_TRUE(!r.endsSeen || (sawLo && sawHi)) << r.lo << ".." << r.hi;
    }

    // Ten buckets of 100,000 draws: each within about 5 standard deviations.
    Random::SetSeed(7);
    int buckets[10] = {};
    for (int i = 0; i < 100000; ++i)
        ++buckets[Random::Int(0, 9)];
    for (int b : buckets)
        EXPECT_NEAR(b, 10000, 500);

    struct FloatRange {
        float lo, hi;
    };
    // 1e7 + 1 is the next float after 1e7: rounding would often give hi itself.
    for (const FloatRange r : {FloatRange{0, 1}, {1, 0}, {-1e-3f, 1e-3f}, {1e7f, 1e7f + 1}}) {
        const float lo = std::min(r.lo, r.hi), hi = std::max(r.lo, r.hi);
        for (int i = 0; i < 2000; ++i) {
            const float v = Random::Float(r.lo, r.hi);
            ASSERT_TRUE(v >= lo && v < hi) << v << " from " << r.lo << ".." << r.hi;
        }
    }
    EXPECT_EQ(Random::Float(2, 2), 2.0f);
    EXPECT_TRUE(std::isnan(Random::Float(0, NAN)));
}
