#include <gtest/gtest.h>

#include "platform/Handles.h"

int main(int argc, char** argv) {
    // Shell links need COM on the test thread, as in the program.
    plat::ComApartment com;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
