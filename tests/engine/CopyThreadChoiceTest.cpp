#include "engine/CopyThreadChoice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Feeds the choice spans of a quarter second at the rate each count copies
// on the machine described, and gives the count of every span.
std::vector<unsigned> Spans(CopyThreadChoice& choice, const std::function<double(unsigned)>& filesPerSecond,
                            int spans) {
    std::vector<unsigned> seen;
    for (int s = 0; s < spans; ++s) {
        const unsigned n = choice.Threads();
        seen.push_back(n);
        choice.Measured(static_cast<size_t>(filesPerSecond(n) * 0.25), 0.25);
    }
    return seen;
}

std::string Text(const std::vector<unsigned>& v) {
    std::string s;
    for (unsigned n : v) s += std::to_string(n);
    return s;
}

// The share of spans copied with `n` threads among the last `last`.
double ShareAt(const std::vector<unsigned>& v, unsigned n, size_t last) {
    size_t at = 0;
    for (size_t i = v.size() - last; i < v.size(); ++i) at += v[i] == n;
    return static_cast<double>(at) / static_cast<double>(last);
}

} // namespace

TEST(CopyThreadChoice, KeepsTheCountThatCopiesMoreAndFewerUnlessMorePayClearly) {
    struct Case {
        const char* machine;
        unsigned most;
        std::vector<double> rate; // files per second with 1, 2, ... threads
        unsigned chosen;
    };
    const Case cases[] = {
        {"free, two cores: the second thread pays", 2, {120, 200}, 2},
        {"one core held by another process: it does not", 2, {110, 100}, 1},
        {"a little more, not worth a thread", 2, {100, 105}, 1},
        {"just worth it", 2, {100, 115}, 2},
        {"one core", 1, {100}, 1},
        {"three allowed, the third pays", 3, {150, 250, 300}, 3},
        {"three allowed, the third does not", 3, {150, 250, 260}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        CopyThreadChoice choice(c.most);
        EXPECT_EQ(c.most, choice.Threads()) << "it starts with all";
        const auto seen = Spans(choice, [&](unsigned n) { return c.rate[n - 1]; }, 60);
        // Between tries of a neighbour, all spans run at the chosen count.
        EXPECT_GE(ShareAt(seen, c.chosen, 40), 0.8) << Text(seen);
        EXPECT_EQ(c.chosen, seen.back()) << Text(seen);
    }
}

TEST(CopyThreadChoice, FollowsTheMachineWhenAnotherProcessTakesACoreAndGivesItBack) {
    CopyThreadChoice choice(2);
    bool busy = false;
    auto rate = [&](unsigned n) { return busy ? (n == 1 ? 110.0 : 90.0) : (n == 1 ? 120.0 : 200.0); };
    auto seen = Spans(choice, rate, 20);
    EXPECT_EQ(2u, seen.back()) << Text(seen);
    busy = true;
    seen = Spans(choice, rate, 30);
    EXPECT_GE(ShareAt(seen, 1, 15), 0.8) << "shrinks once a second thread no longer pays: " << Text(seen);
    busy = false;
    seen = Spans(choice, rate, 30);
    EXPECT_GE(ShareAt(seen, 2, 15), 0.8) << "and grows again: " << Text(seen);
}

TEST(CopyThreadChoice, OneSlowSpanDoesNotTurnTheChoice) {
    CopyThreadChoice choice(2);
    int span = 0;
    // Two threads pay, but one span of a large file copies few files.
    auto seen = Spans(choice, [&](unsigned n) { return ++span == 9 ? 10.0 : (n == 1 ? 120.0 : 200.0); }, 40);
    EXPECT_GE(ShareAt(seen, 2, 30), 0.8) << Text(seen);
    EXPECT_EQ(2u, seen.back()) << Text(seen);
    // A span of no time measures nothing.
    EXPECT_EQ(2u, choice.Measured(5, 0));
}
