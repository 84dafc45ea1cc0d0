// kxhttparrayclass.cpp - KXHttpArrayClass, one request slot of the batch engine's HTTP pool.
#include "batch/kxhttparrayclass.h"

#include <QObject>

KXHttpArrayClass::KXHttpArrayClass() : url(u""), localFile(u"") {}

KXHttpArrayClass::~KXHttpArrayClass() = default;
