// kxtokenclass.cpp - one token of a user-functions script: its text, its code and what the tokenizer attached.
#include "script/kxtokenclass.h"

#include "core/exception.h"

namespace KXToken {

// The list is duplicated, not shared, so changing or destroying one copy leaves the other's
// intact; a null list stays null.
KXTokenClass::AuxDataClass::AuxDataClass(const AuxDataClass& other) : number(other.number) {
    if (other.intList) {
        intList = guardAllocation(u"KXTokenClass::AuxDataClass::AuxDataClass()",
                                  [&] { return std::make_unique<IntStoreW>(*other.intList); });
    }
}

KXTokenClass::KXTokenClass(const KXTokenClass& other)
    : StrStoreW(other),
      opFlags(other.opFlags),
      lexFlags(other.lexFlags),
      hasInt(other.hasInt),
      isCall(other.isCall),
      firstChar(other.firstChar),
      firstCharAny(other.firstCharAny),
      sourcePos(other.sourcePos),
      code(other.code),
      value(other.value) {
    // Copying attached runs this constructor again, so a chain of attached tokens is duplicated to
    // its end, one nested call per link.
    guardAllocation(u"KXTokenClass::KXTokenClass()", [&] {
        if (other.attached) attached = std::make_unique<KXTokenClass>(*other.attached);
        if (other.aux) aux = std::make_unique<AuxDataClass>(*other.aux);
    });
}

KXTokenClass::~KXTokenClass() = default;

KXTokenClass::AuxDataClass& KXTokenClass::auxData() {
    // Made on first use, so a call meant only to read also leaves aux non-null, and later copies
    // of the token duplicate it.
    if (!aux) aux = guardAllocation(u"KXTokenClass::auxData()", [] { return std::make_unique<AuxDataClass>(); });
    return *aux;
}

}  // namespace KXToken
