/*
 * One function-local static request, made on first call, shared program-wide.
 */
#include "core/printrequest.h"

PrintRequest &printRequest()
{
    static PrintRequest request;
    return request;
}
