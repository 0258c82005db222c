#include "data/icusearch.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace data {

#ifdef Q_OS_LINUX

namespace {

std::atomic<bool> g_shortened{false};

// The names the engine's search tries (its file-name templates on Unix).
bool isIcuName(const char *file)
{
    return file && !std::strchr(file, '/')
           && (std::strncmp(file, "libicuuc.so.", 12) == 0
               || std::strncmp(file, "libicui18n.so.", 14) == 0);
}

Q_NEVER_INLINE LoaderOpen nextOpen()
{
    static const LoaderOpen next = reinterpret_cast<LoaderOpen>(dlsym(RTLD_NEXT, "dlopen"));
    return next;
}

// The ICU library names the dynamic loader could find by name; `known` false when they could
// not be listed.
struct SystemIcuNames
{
    bool known = false;
    std::set<std::string> names;
};

void addIfIcuName(std::set<std::string> *names, const char *name)
{
    if (isIcuName(name))
        names->insert(name);
}

// The sonames of the loader's cache, read as the loader reads it (glibc's format
// "glibc-ld.so.cache1.1": a header of 48 bytes, then entries of 24 bytes whose first two
// 32-bit fields after the flags are offsets of the name and the path from the file's start).
// False when the cache exists but is not in that format.
bool addCacheNames(std::set<std::string> *names)
{
    const int fd = ::open("/etc/ld.so.cache", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT; // without a cache the loader looks in its folders only
    struct stat info{};
    if (::fstat(fd, &info) != 0 || info.st_size < 48) {
        ::close(fd);
        return false;
    }
    const size_t size = size_t(info.st_size);
    void *mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        return false;
    const auto *bytes = static_cast<const unsigned char *>(mapped);
    const auto read32 = [bytes](size_t at) {
        uint32_t value;
        std::memcpy(&value, bytes + at, sizeof value);
        return value;
    };
    bool ok = std::memcmp(bytes, "glibc-ld.so.cache1.1", 20) == 0;
    const size_t entries = ok ? read32(20) : 0;
    ok = ok && entries <= (size - 48) / 24;
    for (size_t i = 0; ok && i < entries; ++i) {
        const size_t key = read32(48 + i * 24 + 4);
        const void *end = key < size ? std::memchr(bytes + key, '\0', size - key) : nullptr;
        if (!end) {
            ok = false;
            break;
        }
        addIfIcuName(names, reinterpret_cast<const char *>(bytes + key));
    }
    ::munmap(mapped, size);
    return ok;
}

// The files of a folder of the search path and of its subfolders for processor variants
// ("glibc-hwcaps/x86-64-v3", "tls", "x86_64", ...), which the loader tries before the folder
// itself; `depth` 0 for the folder, then within a variant any subfolder is taken.
void addFolderNames(std::set<std::string> *names, const std::string &folder, int depth)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const auto *platform = reinterpret_cast<const char *>(::getauxval(AT_PLATFORM));
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        addIfIcuName(names, name);
        if (depth >= 3 || entry->d_type == DT_REG || name[0] == '.')
            continue;
        const bool variant = depth > 0 || std::strcmp(name, "glibc-hwcaps") == 0
                             || std::strcmp(name, "tls") == 0
                             || (platform && std::strcmp(name, platform) == 0)
                             || std::strcmp(name, "haswell") == 0
                             || std::strcmp(name, "xeon_phi") == 0;
        if (variant)
            addFolderNames(names, folder + '/' + name, depth + 1);
    }
    ::closedir(dir);
}

// The folders the loader searches for a name (LD_LIBRARY_PATH and its system folders), as it
// tells them for the program itself.
bool addSearchPathNames(std::set<std::string> *names)
{
    void *self = nextOpen()(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (!self)
        return false;
    Dl_serinfo size{};
    bool ok = ::dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof size;
    if (ok) {
        std::unique_ptr<char[]> buffer(new char[size.dls_size]);
        auto *info = reinterpret_cast<Dl_serinfo *>(buffer.get());
        std::memcpy(info, &size, sizeof size);
        ok = ::dlinfo(self, RTLD_DI_SERINFO, info) == 0;
        for (unsigned i = 0; ok && i < info->dls_cnt; ++i) {
            std::string folder = info->dls_serpath[i].dls_name;
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            addFolderNames(names, folder, 0);
        }
    }
    dlclose(self);
    return ok;
}

int addLoadedName(dl_phdr_info *info, size_t, void *data)
{
    const char *path = info->dlpi_name;
    if (path && *path) {
        const char *slash = std::strrchr(path, '/');
        addIfIcuName(static_cast<std::set<std::string> *>(data), slash ? slash + 1 : path);
    }
    return 0;
}

const SystemIcuNames &systemIcuNames()
{
    static SystemIcuNames listed;
    static std::once_flag once;
    std::call_once(once, [] {
        listed.known = addCacheNames(&listed.names) && addSearchPathNames(&listed.names);
        ::dl_iterate_phdr(&addLoadedName, &listed.names);
    });
    return listed;
}

} // namespace

LoaderOpen loaderOpen()
{
    return nextOpen();
}

void shortenIcuSearch()
{
    // The names are listed here, before any dlopen() may answer from them, so that dlopen()
    // itself only reads them and never takes a lock the loader might be waiting on.
    systemIcuNames();
    g_shortened.store(true, std::memory_order_release);
}

bool icuNameMayExist(const std::string &file)
{
    if (!isIcuName(file.c_str()))
        return true;
    const SystemIcuNames &system = systemIcuNames();
    return !system.known || system.names.count(file) != 0;
}

const char *icuNameToOpen(const char *file)
{
    if (!g_shortened.load(std::memory_order_acquire) || !isIcuName(file) || icuNameMayExist(file))
        return file;
    thread_local std::string nowhere;
    nowhere = std::string("/proc/self/exe/") + file;
    return nowhere.c_str();
}

} // namespace data

#else

LoaderOpen loaderOpen()
{
    return nullptr;
}

void shortenIcuSearch() {}

const char *icuNameToOpen(const char *file)
{
    return file;
}

bool icuNameMayExist(const std::string &)
{
    return true;
}

} // namespace data

#endif
