// What the window shows of how far a run is, from the run's counts alone.
#include <gtest/gtest.h>

#include "setup/ProgressView.h"

using Phase = TInstaller::RunProgress::Phase;

TEST(ProgressView, TheShareCountsBytesAndFilesAndTheTimeLeftComesOnceItCanBeTold) {
    const uint64_t MB = 1024 * 1024;
    struct Case {
        TInstaller::RunProgress progress;
        double seconds;
        bool known;
        int permille;
        const char* status;
    };
    const Case cases[] = {
        {{Phase::Checking, 0, 0, 0, 0}, 0, false, 0, "Checking the installation files and the install folder"},
        {{Phase::Copying, 0, 11016, 0, 0}, 0, true, 0, "Copying 0 of 11,016 files (0.0 of 0.0 MB)"},
        // Small files alike: the share is the count's.
        {{Phase::Copying, 5508, 11016, 0, 0}, 10, true, 500,
         "Copying 5,508 of 11,016 files (0.0 of 0.0 MB), about 10 seconds left"},
        // One large file of two copied: most of the bytes are done.
        {{Phase::Copying, 1, 2, 100 * MB, 101 * MB}, 30, true, 989,
         "Copying 1 of 2 files (100.0 of 101.0 MB), about 5 seconds left"},
        // ...the small one of two copied: little is.
        {{Phase::Copying, 1, 2, 1 * MB, 101 * MB}, 30, true, 10, "Copying 1 of 2 files (1.0 of 101.0 MB)"},
        // Too soon, or too little done, to tell the time left.
        {{Phase::Copying, 2000, 10000, 0, 0}, 2, true, 200, "Copying 2,000 of 10,000 files (0.0 of 0.0 MB)"},
        {{Phase::Copying, 400, 10000, 0, 0}, 60, true, 40, "Copying 400 of 10,000 files (0.0 of 0.0 MB)"},
        {{Phase::Copying, 1000, 10000, 0, 0}, 60, true, 100,
         "Copying 1,000 of 10,000 files (0.0 of 0.0 MB), about 9 minutes left"},
        {{Phase::Copying, 5000, 10000, 0, 0}, 60, true, 500,
         "Copying 5,000 of 10,000 files (0.0 of 0.0 MB), about 1 minute left"},
        // More done than planned (a payload that grew) never shows more than all.
        {{Phase::Copying, 12, 10, 30 * MB, 20 * MB}, 5, true, 1000, "Copying 10 of 10 files (20.0 of 20.0 MB)"},
        {{Phase::Copying, 1, 1, 0, 0}, 5, true, 1000, "Copying 1 of 1 file (0.0 of 0.0 MB)"},
        {{Phase::Finishing, 10, 10, 0, 0}, 9, true, 1000, "Writing the uninstaller and the log"},
    };
    for (const Case& c : cases) {
        const ProgressView v = ViewOfProgress(c.progress, c.seconds);
        EXPECT_EQ(c.known, v.known) << c.status;
        EXPECT_EQ(c.permille, v.permille) << c.status;
        EXPECT_EQ(c.status, v.status);
    }
    EXPECT_EQ("0", GroupedNumber(0));
    EXPECT_EQ("999", GroupedNumber(999));
    EXPECT_EQ("1,000", GroupedNumber(1000));
    EXPECT_EQ("40,016", GroupedNumber(40016));
    EXPECT_EQ("1,234,567", GroupedNumber(1234567));
}
