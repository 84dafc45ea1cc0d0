// addnewfiletabparmclass.cpp - AddNewFileTabParmClass, the request record of TZOLQEForm::AddNewFileTab.
#include "document/addnewfiletabparmclass.h"

#include "document/fileinfoextraclass.h"

AddNewFileTabParmClass::AddNewFileTabParmClass() = default;

AddNewFileTabParmClass::AddNewFileTabParmClass(const char16_t* path, std::uint32_t flags) : path(path), flags(flags) {}

// Defaulted here because deleting webRequest needs the complete fileinfoextraclass, which the
// header only forward-declares.
AddNewFileTabParmClass::~AddNewFileTabParmClass() = default;

void AddNewFileTabParmClass::setOwnedPath(const char16_t* text) {
    // The new copy is built before the old one is freed, so text may point into ownedPath; null
    // becomes empty.
    ownedPath = std::make_unique<StrStoreW>(text ? text : u"");
    path = ownedPath->c_str();
}
