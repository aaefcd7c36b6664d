// The standard library's throw helpers, defined by the program itself.
//
// libstdc++ reports a misuse (a string or vector grown past its limits, at()
// out of range) through these functions. Its own definitions build the
// std::logic_error family, whose texts live in a second, reference-counted
// string type; linking them brings 50 KB into a 340 KB program that otherwise
// never uses that type. Every helper of libstdc++'s set is defined here, so its
// own never links in; the errors reach the handlers' edges as the program's
// own error type, with the library's text.
//
// Linked into the program only: a test program that links the whole C++
// library would get both definitions.

#include "PlatformError.h"

#include <cstdarg>
#include <new>
#include <typeinfo>

namespace {

[[noreturn]] void Misuse(const char* what) {
    throw plat::PlatformError(std::string("Internal error: ") + (what ? what : "unknown"));
}

} // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_logic_error(const char* what) { Misuse(what); }
void __throw_domain_error(const char* what) { Misuse(what); }
void __throw_invalid_argument(const char* what) { Misuse(what); }
void __throw_length_error(const char* what) { Misuse(what); }
void __throw_out_of_range(const char* what) { Misuse(what); }
// The library's own formats hold %s, %zu and %% only.
void __throw_out_of_range_fmt(const char* fmt, ...) {
    std::string text;
    va_list ap;
    va_start(ap, fmt);
    for (const char* c = fmt; c && *c; ++c) {
        if (c[0] == '%' && c[1] == 's') {
            const char* s = va_arg(ap, const char*);
            text += s ? s : "";
            ++c;
        } else if (c[0] == '%' && c[1] == 'z' && c[2] == 'u') {
            text += std::to_string(va_arg(ap, size_t));
            c += 2;
        } else if (c[0] == '%' && c[1] == '%') {
            text += '%';
            ++c;
        } else {
            text += *c;
        }
    }
    va_end(ap);
    Misuse(text.c_str());
}
void __throw_runtime_error(const char* what) { Misuse(what); }
void __throw_range_error(const char* what) { Misuse(what); }
void __throw_overflow_error(const char* what) { Misuse(what); }
void __throw_underflow_error(const char* what) { Misuse(what); }

} // namespace std
