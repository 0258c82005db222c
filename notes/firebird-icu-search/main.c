// The embedded Firebird 3 engine's search for the ICU library, alone: the names it gives
// dlopen(), in its order, until one loads. Prints how many calls and how long they took.
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

static double nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One version as the engine tries it: three file names, each twice (a second time after
// "fixing" the extension, which leaves these names as they are).
static const char *tryVersion(int major, int minor, int *calls)
{
    static char name[64];
    const char *patterns[] = {"libicuuc.so.%d", "libicuuc.so.%d_%d", "libicuuc.so.%d%d"};
    for (int p = 0; p < 3; ++p) {
        if (p == 0)
            snprintf(name, sizeof name, patterns[p], major);
        else
            snprintf(name, sizeof name, patterns[p], major, minor);
        for (int again = 0; again < 2; ++again) {
            ++*calls;
            if (dlopen(name, RTLD_LAZY))
                return name;
        }
    }
    return NULL;
}

int main(void)
{
    int calls = 0;
    const double start = nowMs();
    // Its favourite 5.2 first, then 4.19 down to 4.0, 5.19 down to 5.0, ... up to 79.
    const char *found = tryVersion(5, 2, &calls);
    for (int major = 4; !found && major <= 79; ++major)
        for (int minor = 19; !found && minor >= 0; --minor)
            if (major != 5 || minor != 2)
                found = tryVersion(major, minor, &calls);
    printf("%s after %d calls of dlopen(), %.0f ms\n", found ? found : "nothing", calls,
           nowMs() - start);
    return 0;
}
