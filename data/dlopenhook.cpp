// The process's dlopen(), compiled into the program's executable only (and into the test that
// checks it): the executable's definition comes before the C library's for every library of the
// process, the embedded Firebird engine included. See icusearch.h.
#include "data/icusearch.h"

// The loader's own dlopen() is the last call, made as a jump, so that the loader still sees the
// true caller, on whose search path a name is looked up.
extern "C" void *dlopen(const char *file, int mode) noexcept
{
    return data::loaderOpen()(data::icuNameToOpen(file), mode);
}
