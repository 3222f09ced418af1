/*
 * Exports the factory that makes a database object; null when allocation fails.
 */
#include <new>

#include "arkstore/Arkstore.h"
#include "arkstore/records/ArkDatabase.h"

extern "C" MArkDatabase* ArkCreateDatabase() {
    return new (std::nothrow) ark::ArkDatabase();
}
