#include "tests/support/services.h"

#include <QtGlobal>

QString serviceSetting(const char *variable)
{
    return qEnvironmentVariable(variable);
}
