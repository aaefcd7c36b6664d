// Versions as an older setup must compare them to refuse a downgrade.
#include <gtest/gtest.h>

#include "setup/ProductVersion.h"

TEST(ProductVersion, ComparesPartByPartAsNumbersAndReadsNothingElse) {
    struct Case {
        const char* a;
        const char* b;
        // Empty when either text is no version, such as one with an empty part, five parts or a
        // number too large.
        std::optional<int> order;
    };
    const Case cases[] = {
        {"6.0.0", "6.1.0", -1},     {"6.1.0", "6.0.0", 1},   {"6.0.0", "6.0.0", 0},
        {"6.10.0", "6.9.0", 1},     {"6.0", "6.0.0", 0},     {"6.0.0.1", "6.0.0", 1},
        {"5.5", "6.0.0", -1},       {"10.0.0", "9.9.9", 1},  {"6.0.0", "", std::nullopt},
        {"6.1 beta", "6.0.0", std::nullopt}, {"6..0", "6.0.0", std::nullopt},
        {"6.0.0.", "6.0.0", std::nullopt},   {"1.2.3.4.5", "1.2.3.4", std::nullopt},
        {"99999999999.0", "1.0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.order, CompareVersions(c.a, c.b)) << c.a << " vs " << c.b;
    // The 9 is no possible order, so an unreadable product version fails here.
    EXPECT_EQ(0, CompareVersions(kProductVersion, kProductVersion).value_or(9)) << kProductVersion;
}
