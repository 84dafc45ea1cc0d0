// topenfromwebform.cpp - TOpenFromWebForm, the open-from-web window.
#include "web/topenfromwebform.h"

#include "document/fileinfoextraclass.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "support/kxregistryexw.h"

#include <QCheckBox>

TOpenFromWebForm* OpenFromWebForm = nullptr;

TOpenFromWebForm::TOpenFromWebForm(QWidget* owner)
    : QDialog(owner),
      UseCredentialsCheckBox(new QCheckBox(QStringLiteral("U&se username and password (required for some requests)"),
                                           this)) {
    OpenFromWebForm = this;
}

TOpenFromWebForm::~TOpenFromWebForm() {
    if (OpenFromWebForm == this) OpenFromWebForm = nullptr;
}

std::unique_ptr<fileinfoextraclass> TOpenFromWebForm::CreateRequest() { return nullptr; }

bool deleteOpenFromWebCredentials(QWidget* owner, int which, std::uint32_t flags) {
    if (which != kCredentialsAll && which != kCredentialsPasswords) return false;
    KXRegistryExW* registry = prg ? prg->globalConfig.registry.get() : nullptr;
    bool ok = registry != nullptr;
    if (registry) {
        registry->closeAndUseFallback(false);
        registry->setRootKey(RegistryRoot::CurrentUser);
        if (which == kCredentialsAll)
            ok = registry->deleteKey(u"\\Software\\Brackenfold\\Zolvane v4\\Editor\\OpenFromWebUsernames") && ok;
        ok = registry->deleteKey(u"\\Software\\Brackenfold\\Zolvane v4\\Editor\\OpenFromWebPasswords") && ok;
        ok = registry->close() && ok;
    }
    if (which == kCredentialsAll && (flags & kCredentialsReport)) {
        if (ok) {
            showTaskDialog(owner, u"The username and password registry keys have been deleted successfully.",
                           u"Zolvane: Success", 0x40, u"Success!", nullptr);
        } else {
            showTaskDialog(owner, u"An error occurred deleting the username and password registry keys.",
                           u"Zolvane: Error Occurred", 0x10, u"Delete failed.", nullptr);
        }
    }
    return ok;
}
