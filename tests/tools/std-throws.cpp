// The program's own throw helpers for the standard library: a misuse the
// library reports reaches a handler as the program's error type, with the
// library's text, and a failed allocation stays std::bad_alloc.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/PlatformError.h"

namespace {

// Checks that did not hold. main ends with 1 when it is above 0, so a test script can go by the
// exit code alone.
int failures = 0;

// Compares only the beginning of the error text, as far as textStart reaches, so a check can leave
// off what a message says after it. The handler for PlatformError stands first; std::exception
// then takes the errors of other types and counts them as failures.
template <typename F>
void Expect(const char* what, const char* textStart, F misuse) {
    try {
        misuse();
        std::printf("FAIL %s: nothing thrown\n", what);
        ++failures;
    } catch (const plat::PlatformError& e) {
        const bool ok = std::strncmp(e.what(), textStart, std::strlen(textStart)) == 0;
        std::printf("%s %s: \"%s\"\n", ok ? "ok" : "FAIL", what, e.what());
        failures += ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::printf("FAIL %s: another type, \"%s\"\n", what, e.what());
        ++failures;
    }
}

} // namespace

int main() {
    std::string text = "abc";
    std::vector<int> numbers;
    Expect("string::at", "Internal error: basic_string::at: __n (which is 7) >= this->size() (which is 3)",
           [&] { (void)text.at(7); });
    Expect("string::substr", "Internal error: basic_string::substr: __pos (which is 9) > this->size() (which is 3)",
           [&] { (void)text.substr(9); });
    Expect("vector::at", "Internal error: vector::_M_range_check: __n (which is 1) >= this->size() (which is 0)",
           [&] { (void)numbers.at(1); });
    // One more than the limit is the smallest request that is refused, and it is refused before
    // memory is asked for.
    Expect("vector::reserve", "Internal error: vector::reserve", [&] { numbers.reserve(numbers.max_size() + 1); });
    Expect("string::append", "Internal error: basic_string::_M_replace_aux",
           [&] { text.append(text.max_size(), 'x'); });
    // Thrown through the library's own helper, so no allocation has to fail for it.
    try {
        std::__throw_bad_alloc();
    } catch (const std::bad_alloc&) {
        std::printf("ok bad_alloc\n");
    } catch (...) {
        std::printf("FAIL bad_alloc: another type\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
