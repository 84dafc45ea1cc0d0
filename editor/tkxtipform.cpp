// tkxtipform.cpp - the start-up tips window and the place it keeps in the settings.
#include "editor/tkxtipform.h"

#include "core/strstoreexw.h"

StrStoreExW& TipFormPosition() {
    static StrStoreExW position;
    return position;
}
