// kxprogramstore.cpp - the compiled program of one user-functions script, shared by function values.
#include "core/kxprogramstore.h"

#include "core/errorstorew.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"

#include <memory>

// Holds one script's token array, function list and source, and hands out the tokens through a
// cursor. Token reads go through tokenAt, which turns a missing array or an index at the end into
// null; nextToken records that as an error and nextTokenOrThrow raises it. The ownership bits
// alone decide what is deleted, so code that fills one of the pointers must keep its bit in step.
KXProgramStore::KXProgramStore() {
    errors = guardAllocation(u"KXProgramStore::KXProgramStore()", [] { return new ErrorStoreW(); });
    ownership = kOwnsErrors;
}

KXProgramStore::~KXProgramStore() {
    if (ownership & kOwnsTokens) delete tokens;
    if (ownership & kOwnsErrors) delete errors;
    if (ownership & kOwnsFunctions) delete functions;
    if (ownership & kOwnsSource) delete source;
}

void KXProgramStore::shareFrom(const KXProgramStore& other) noexcept {
    if (this == &other) return;
    if (ownership & kOwnsTokens) delete tokens;
    if (ownership & kOwnsFunctions) delete functions;
    if (ownership & kOwnsSource) delete source;
    // The old position belonged to the previous token array and could lie beyond the end of the
    // new one.
    cursor = 0;
    tokens = other.tokens;
    tokenCount = other.tokenCount;
    functions = other.functions;
    source = other.source;
    // The borrowed members remain another store's to delete, so that owner must outlive every use
    // made of them here.
    ownership &= kOwnsErrors;
}

KXTokenClass* KXProgramStore::tokenAt(std::uint32_t index) const noexcept {
    if (!tokens || index >= tokenCount) return nullptr;
    return tokens->getPointer(index);
}

KXTokenClass* KXProgramStore::peekToken() const noexcept { return tokenAt(cursor); }

KXTokenClass* KXProgramStore::nextToken() {
    KXTokenClass* token = tokenAt(cursor);
    if (!token) {
        if (errors) errors->setError(kErrorNoMoreTokens, u"no more program tokens");
        return nullptr;
    }
    ++cursor;
    return token;
}

KXTokenClass* KXProgramStore::nextTokenOrThrow() {
    KXTokenClass* token = nextToken();
    if (token) return token;
    if (!errors) throw KXPrgStore_NoMoreTokens_Exception(u"2013101802");
    throw KXPrgStore_NoMoreTokens_Exception(errors->getErrorText().toU16String());
}

void KXProgramStore::stepBack() noexcept {
    if (cursor > 0) --cursor;
}

void KXProgramStore::setCursor(std::uint32_t position) noexcept {
    // Position tokenCount itself is accepted: it is the end, where peekToken gives null.
    if (position <= tokenCount) cursor = position;
}

std::int32_t KXProgramStore::findFunction(const StrStoreW& name, std::int32_t start) const noexcept {
    if (!functions || start < 0) return -1;
    const std::uint32_t count = functions->inarray;
    // Passing the previous result plus one as start finds the next entry of the same name.
    for (std::uint32_t i = static_cast<std::uint32_t>(start); i < count; ++i) {
        const StrStoreExW* entry = functions->getPointer(i);
        if (entry && entry->length == name.length && entry->view() == name.view()) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}
