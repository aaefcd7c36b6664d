#pragma once
#include <exception>
#include <string>

#include "Text.h"

namespace plat {

// The one error type of the program: failures of the operating system that a
// caller cannot express through a result. It carries the text the user sees.
// Built on std::exception with the program's own string: the standard
// runtime_error keeps its text in a second, reference-counted string type the
// program would otherwise carry only for this.
class PlatformError : public std::exception {
public:
    explicit PlatformError(std::string text) : text_(std::move(text)) {}
    explicit PlatformError(const char* text) : text_(text) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

} // namespace plat
