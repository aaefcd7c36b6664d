#pragma once
#include <stdexcept>
#include <string>

namespace plat {

// The one error type of the program: failures of the operating system that a
// caller cannot express through a result. It carries the text the user sees.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// printf-style formatting for error texts.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace plat
