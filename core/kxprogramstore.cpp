// kxprogramstore.cpp - the compiled program of one user-functions script, shared by function values.
#include "core/kxprogramstore.h"

#include "core/errorstorew.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"

KXProgramStore::~KXProgramStore() {
    if (ownership & kOwnsTokens) delete tokens;
    if (ownership & kOwnsErrors) delete errors;
    if (ownership & kOwnsFunctions) delete functions;
    if (ownership & kOwnsSource) delete source;
}
