// fileinfoclass_io.cpp - a document's encoding, and moving its text between the editor document and files, the
// web and engine results.
#include "document/fileinfoclass.h"

#include "document/fileinfoextraclass.h"
#include "editor/editorfunctions.h"
#include "platform/edit/editdocument.h"
#include "program/checkedengine.h"
#include "program/enginebinding.h"
#include "program/enginejobs.h"

#include <memory>
#include <string>

namespace {

constexpr std::int32_t kJobFlags = 2000;
constexpr std::uint32_t kJobUnicodeCodePage = 0x800000;
constexpr std::int32_t kJobBomKind = 5013;
constexpr std::int32_t kResultStructureLineCount = 6004;
constexpr std::int32_t kResultStructureLine = 12002;
constexpr std::uint32_t kTextStructureBuilt = 0x2;

bool isUnicodeCodePage(int codePage) {
    switch (codePage) {
    case 1200: case 1201: case 12000: case 12001: case 65000: case 65001: return true;
    default: return false;
    }
}

/// The structure lines of a result joined with LF; stops at a negative count or the first missing line.
std::u16string structureTextOf(std::int32_t result) {
    std::u16string text;
    const EngineEntryPoints& e = engineEntryPoints();
    if (result < 0 || !e.ZOLGetIntegerEZ || !e.ZOLGetString2W) return text;
    const std::int32_t count = e.ZOLGetIntegerEZ(result, kResultStructureLineCount);
    for (std::int32_t i = 0; i < count; ++i) {
        const char16_t* line = e.ZOLGetString2W(result, kResultStructureLine, i);
        if (!line) break;
        if (i > 0) text += u'\n';
        text += line;
    }
    return text;
}

}  // namespace

void fileinfoclass::setCodePage(std::int32_t value, bool force) {
    if (!force && !(codePage == -1 && editDocument && editDocument->codePage() == 0)) return;
    if (editDocument) editDocument->setCodePage(value);
    codePage = value;
    if (force || saveCodePage == -1) saveCodePage = value;
}

bool fileinfoclass::hasUnicodeCodePage() const {
    return editDocument && isUnicodeCodePage(editDocument->codePage());
}

void fileinfoclass::setJobOptions(std::int32_t job) const {
    if (job < 0) return;
    setJobCodePage(job, saveCodePage);
    const EngineEntryPoints& e = engineEntryPoints();
    if (e.ZOLSetFlag) e.ZOLSetFlag(job, kJobFlags, kJobUnicodeCodePage, hasUnicodeCodePage() ? 1 : 0);
    if (bomKind != 0 && e.ZOLSetInteger) e.ZOLSetInteger(job, kJobBomKind, static_cast<std::int32_t>(bomKind));
    // TODO(web access): the request's charset, content type and header lines (setEngineHttpInfo).
}

void fileinfoclass::setTextFromEngine(std::int32_t result, std::uint32_t options) {
    if (!(options & kEngineTextKeep)) {
        if (saveCodePage >= 0 && editDocument) {
            editDocument->setCodePage(saveCodePage);
            editDocument->setWriteBom(saveHasBom);
        }
        loadDocumentFromEngine(editDocument, this, result);
    }
    if (options & kEngineTextModified) setSaved(false);
    if (!(options & kEngineTextStructure) || (textFlags & kTextStructureBuilt)) return;
    retireEditDocument(structureDocument);
    auto structure = std::make_unique<EditDocument>();
    setupEditDocument(structure.get(), kSetupToolResult);
    if (const std::u16string text = structureTextOf(result); !text.empty()) {
        UndoGroup group(*structure);
        structure->setText(text);
    }
    structureDocument = structure.release();  // retired like editDocument, never deleted here
    textFlags |= kTextStructureBuilt;
}
