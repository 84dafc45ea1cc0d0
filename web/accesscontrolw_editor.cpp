// accesscontrolw_editor.cpp - AccessControlW_Editor, the update-check state of the program object.
#include "web/accesscontrolw_editor.h"

// Keeps the program's pending update as a single record, which setPendingUpdate builds completely
// before it replaces the one held so far.
AccessControlW_Editor::AutoUpdateClass::AutoUpdateClass() : downloadUrl(u""), localFile(u""), description(u"") {}

AccessControlW_Editor::AccessControlW_Editor() : configVersion(u"NA") {}

AccessControlW_Editor::~AccessControlW_Editor() = default;

// A null file is stored as an empty path; the record is still created.
void AccessControlW_Editor::setPendingUpdate(const char16_t* file, std::int32_t version) {
    auto record = std::make_unique<AutoUpdateClass>();
    record->localFile.setString(file ? file : u"");
    record->version = version;
    record->flags = 2;
    pendingUpdate = std::move(record);
}

bool offerDownloadedUpdate(int /*which*/) { return false; }
