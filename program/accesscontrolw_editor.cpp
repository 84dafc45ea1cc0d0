// accesscontrolw_editor.cpp - AccessControlW_Editor, the update-check state of the program object.
#include "program/accesscontrolw_editor.h"

#include "core/char16.h"
#include "platform/base/uniquefd.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"

#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// The name of file inside folder when file is folder, "/" and a plain name (no further "/", not "." or "..");
/// empty otherwise.
std::u16string_view nameInFolder(std::u16string_view file, std::u16string_view folder) {
    if (folder.empty() || file.size() <= folder.size() + 1 || file.substr(0, folder.size()) != folder ||
        file[folder.size()] != u'/') {
        return {};
    }
    const std::u16string_view name = file.substr(folder.size() + 1);
    if (name.find(u'/') != std::u16string_view::npos || name == u"." || name == u"..") return {};
    return name;
}

}  // namespace

AccessControlW_Editor::AutoUpdateClass::AutoUpdateClass() : downloadUrl(u""), localFile(u""), description(u"") {}

AccessControlW_Editor::AccessControlW_Editor() : configVersion(u"NA") {}

AccessControlW_Editor::~AccessControlW_Editor() = default;

void AccessControlW_Editor::setPendingUpdate(const char16_t* file, std::int32_t version) {
    auto record = std::make_unique<AutoUpdateClass>();
    record->localFile.setString(file ? file : u"");
    record->version = version;
    record->flags = 2;
    pendingUpdate = std::move(record);
}

bool deleteOwnDownloadFile(const char16_t* file) {
    if (!file || !*file || !prg || !prg->runtimeState) return false;
    const StrStoreW& folder = prg->runtimeState->tempFolder;
    const std::u16string_view name = nameInFolder(file, folder.view());
    if (name.empty()) return false;
    // The folder is opened without following a link and the name looked at and removed relative to it, so a
    // link put in place of the folder or the file is never followed.
    const UniqueFd dir(::open(utf16ToUtf8(folder.view()).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid()) return false;
    const std::string entry = utf16ToUtf8(name);
    struct stat info {};
    if (::fstatat(dir.get(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return false;
    return ::unlinkat(dir.get(), entry.c_str(), 0) == 0;
}

void deleteDownloadedUpdate(const char16_t* file, std::uint32_t flags) {
    deleteOwnDownloadFile(file);
    KXRegistryExW* registry = prg ? prg->globalConfig.registry.get() : nullptr;
    if (!registry) return;
    if (!(flags & kUpdateKeyOpen)) {
        const std::u16string key = std::u16string(u"\\") + GlobalConfigClass::kSettingsKey;
        registry->closeKey();
        registry->openKey(key.c_str(), /*canCreate=*/true);
    }
    registry->deleteValue(u"AutoUpdateFilename");
    registry->deleteValue(u"AutoUpdateVersion");
    if (!(flags & kUpdateKeyOpen)) registry->closeKey();
}
bool offerDownloadedUpdate(int /*which*/) { return false; }
