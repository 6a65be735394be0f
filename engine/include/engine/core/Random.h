#pragma once

#include <cstdint>
#include <iterator>
#include <ranges>

/// Random numbers in one call: `Random::Float(0, 1)`, `Random::Int(1, 6)`.
/// Each thread draws from its own generator, seeded unpredictably on first
/// use; after `SetSeed(n)` the calling thread's numbers are the same on every
/// run and every build (the generator and how a number is drawn from it are
/// the engine's own, not the standard library's), which makes a level, a
/// replay or a test repeatable. `GetState` and `SetState` keep where a
/// sequence stands in a saved game, so that a game loaded goes on with the
/// numbers it would have drawn had it not been left. Not for secrets.
namespace Engine::Random {

/// Starts the calling thread's sequence over from `seed`.
void SetSeed(uint64_t seed);
/// Where the calling thread's sequence stands now: saved with a game, given
/// back to `SetState` on loading it, the numbers go on from there.
uint64_t GetState();
/// Goes on from a state `GetState` gave, on this or any run and build.
void SetState(uint64_t state);
/// A whole number from lo to hi, both included, every one as likely; the
/// two may come in either order.
int Int(int lo, int hi);
/// The items put in an order drawn from the calling thread's sequence, every
/// order as likely: a deck shuffled after `SetSeed(n)` is dealt the same on
/// every run and build, which `std::shuffle` (each standard library shuffles
/// its own way) does not promise. Any random-access sequence of up to
/// INT_MAX items: a vector, an array, a span.
template <std::ranges::random_access_range Items> void Shuffle(Items&& items) {
    const auto size = std::ranges::distance(items);
    auto first = std::ranges::begin(items);
    for (auto i = size - 1; i > 0; --i)
        std::ranges::iter_swap(first + i, first + Int(0, int(i)));
}
/// A number from lo up to but not including hi (lo when the two are equal);
/// the two may come in either order. Not a number when either is not one.
float Float(float lo, float hi);

} // namespace Engine::Random
