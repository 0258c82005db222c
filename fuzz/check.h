#pragma once

// Shared by the fuzz targets: a property that must hold for every input. A failure prints the
// property and its place, then aborts, which libFuzzer reports as a crash with the input saved.

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace fuzz {

// Texts made from raw bytes as the program's text files hold them (Windows-1252 read as Latin-1
// is close enough to exercise every code unit below 256) or as UTF-16 code units.
inline QString latin1(const std::string &bytes)
{
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

inline QString utf16(const std::string &bytes)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.data()),
                              qsizetype(bytes.size() / 2));
}

} // namespace fuzz
