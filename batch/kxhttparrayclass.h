// kxhttparrayclass.h - KXHttpArrayClass, one request slot of the batch engine's HTTP pool.
#pragma once

#include <memory>

#include "core/strstorew.h"

class QObject;

/// One slot of the run-time state's HTTP pool, used by the batch threads under the program object's HTTP-pool
/// lock. Owns its HTTP client and two strings.
/// TODO(batch engine): the client type of the HTTP layer and the slot's request state come with the batch
/// downloads.
class KXHttpArrayClass {
public:
    std::unique_ptr<QObject> client;
    StrStoreW url;
    StrStoreW localFile;

    KXHttpArrayClass();
    ~KXHttpArrayClass();
    KXHttpArrayClass(const KXHttpArrayClass&) = delete;
    KXHttpArrayClass& operator=(const KXHttpArrayClass&) = delete;
};
