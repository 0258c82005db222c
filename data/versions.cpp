#include "data/versions.h"

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

namespace data {

QString firebirdClientVersion()
{
    // Loaded here as the database plugin loads it: the program itself does not link it.
    void *library = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return {};
    QString version;
    using GetClientVersion = void (*)(char *);
    if (auto get = reinterpret_cast<GetClientVersion>(dlsym(library, "isc_get_client_version"))) {
        char text[256] = {};
        get(text); // the library's texts are far shorter than the buffer its manual asks for
        version = QString::fromLatin1(text).trimmed();
    }
    dlclose(library);
    return version;
}

QString odbcManagerVersion()
{
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return {};
    QString version;
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC connection = SQL_NULL_HDBC;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection))) {
        SQLCHAR text[64] = {};
        SQLSMALLINT length = 0;
        // The driver manager answers this one itself, before any connection.
        if (SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DM_VER, text, sizeof text, &length)))
            version = QString::fromLatin1(reinterpret_cast<const char *>(text)).trimmed();
        SQLFreeHandle(SQL_HANDLE_DBC, connection);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return version;
}

} // namespace data
