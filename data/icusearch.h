#pragma once

#include <string>

namespace data {

// The embedded Firebird 3 engine finds the ICU library for its text conversions by trying every
// version from 4.0 to 79.19 in turn, each under three file names ("libicuuc.so.7",
// "libicuuc.so.7_2", "libicuuc.so.72"), each name twice, until one loads: on a system with
// ICU 72, some 470 names that no file bears. The dynamic loader answers each by reading its
// cache afresh and looking in every library folder, which makes this search most of the time
// of the process's first attach. Neither the engine's configuration nor its folders change the
// search.
//
// Once shortenIcuSearch() has run, the process's dlopen() answers such a name that no library
// of the system bears at once with the loader's own failure, without that search; every other
// call (any other name, a path, and an ICU name the system has) goes to the dynamic loader
// unchanged. The names the system has are listed once, at the first ICU name asked for: those
// of the loader's cache, of the folders of its search path (and their subfolders for processor
// variants) and of the libraries already loaded. When the cache cannot be read as the loader
// reads it, nothing is answered early. The engine therefore loads the very ICU it would have
// loaded otherwise.
void shortenIcuSearch();

// What the process's dlopen() hands on to the dynamic loader for `file`: `file` itself, or, for
// a name of the engine's ICU search that the system does not have once shortenIcuSearch() has
// run, a path that cannot exist (below a regular file), so that the loader fails at once with
// its own error text. The dlopen() that asks this is defined in dlopenhook.cpp, which only the
// program's executable (and the test that checks it) compiles, outside the sanitized and fuzzing
// builds: the libraries that tests and fuzz targets link leave the process's dlopen() alone.
const char *icuNameToOpen(const char *file);

// The dynamic loader's dlopen (or that of a library loaded before it that wraps it, such as a
// sanitizer's runtime); null where there is no such look-up.
using LoaderOpen = void *(*)(const char *, int) noexcept;
LoaderOpen loaderOpen();

// Whether the dynamic loader could find a library named `file` ("libicuuc.so.72") by name, as
// shortenIcuSearch() decides it: true for any name that is not an ICU library name of the
// engine's search, and whenever the system's names could not be listed.
bool icuNameMayExist(const std::string &file);

} // namespace data
