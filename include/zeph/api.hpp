// What every public header needs before its entries: the mark of an entry
// that the library defines, and the refusal of a build without exceptions.
// The library is built with hidden visibility, so that a shared build
// exports exactly the marked entries and an archive linked into a user's
// shared library adds no internals to its exports.
#pragma once

// The library reports every failure by throwing a named failure; without
// exceptions the first failure would end the process. Refuse such a build
// here rather than abort at run time.
#if !defined(__cpp_exceptions) && !defined(__EXCEPTIONS) && !defined(_CPPUNWIND)
#error "Zeph reports every failure by exception: build with exceptions enabled (no -fno-exceptions)"
#endif

// The one macro of the interface: it marks each function, class and
// variable that the library itself defines and a program may use. On
// Windows the library is an archive only, which needs no mark.
#if defined(_WIN32) || defined(__CYGWIN__)
#define ZEPH_API
#else
#define ZEPH_API __attribute__((visibility("default")))
#endif
