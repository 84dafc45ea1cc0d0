// enginejobs.cpp - engine jobs on documents: checks, processing tools, jobs on bare editor documents.
#include "program/enginejobs.h"

#include "core/strstorew.h"
#include "document/editorlinkstore.h"
#include "document/fileinfoclass.h"
#include "platform/edit/editdocument.h"
#include "program/checkedengine.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "mainwindow/tzolqeform.h"

namespace {

// Runs an engine job on an editor document and brings the result text back. runJobOnDocument makes
// a job handle, fills it with the kind, the document's lines and an optional path, and runs it. It
// passes the result handle to loadDocumentFromEngine, which rebuilds the document from the
// result's lines. The numbers below select the job and result values in those engine calls.
constexpr std::int32_t kJobKind = 5001;
constexpr std::int32_t kJobName = 8000;
constexpr std::int32_t kResultLineCount = 6002;
constexpr std::int32_t kResultCodePage = 6023;
constexpr std::int32_t kResultHasBom = 6024;
constexpr std::int32_t kResultLine = 12000;
constexpr std::int32_t kResultRunFlags = 3001;
constexpr std::uint32_t kRunDropText = 0x2;

const EngineEntryPoints& engine() { return engineEntryPoints(); }

/// The owner window of a run: the given one, else the main window.
std::intptr_t ownerHandle(QWidget* owner) {
    return engineWindowHandle(owner ? owner : static_cast<QWidget*>(ZOLQEForm));
}

}  // namespace

bool loadDocumentFromEngine(EditDocument* document, fileinfoclass* owner, std::int32_t result) {
    if (!document) return false;
    const EngineEntryPoints& e = engine();
    document->setText(u"");
    // A null entry gives -1, so one test covers both an unbound library and a refusal by the
    // engine. The document is already empty by then.
    const std::int32_t count = e.ZOLGetIntegerEZ ? e.ZOLGetIntegerEZ(result, kResultLineCount) : -1;
    if (count < 0) return false;
    const std::int32_t codePage = e.ZOLGetIntegerEZ(result, kResultCodePage);
    // A negative code page leaves the encoding and the byte-order mark setting as they were.
    if (codePage >= 0) {
        const bool bom = e.ZOLGetIntegerEZ(result, kResultHasBom) != 0;
        if (owner) {
            owner->setCodePage(codePage, true);
            owner->hasBom = owner->saveHasBom = bom ? 1 : 0;
        } else {
            document->setCodePage(codePage);
        }
        document->setWriteBom(bom ? 1 : 0);
    }
    // The lines are joined first and set once: one insertion is far cheaper than one per line.
    std::u16string text;
    bool complete = true;
    for (std::int32_t i = 0; i < count; ++i) {
        const char16_t* line = e.ZOLGetString2W(result, kResultLine, i);
        if (!line) {
            complete = false;
            break;
        }
        // The break goes before each line but the first: three lines get two breaks.
        if (i > 0) text += u'\n';
        text += line;
    }
    {
        UndoGroup group(*document);
        document->setText(text);
    }
    // The inner block has ended the undo group by now, so the replacement itself cannot be undone
    // either.
    document->clearUndo();
    return complete;
}

int runJobOnDocument(QWidget* owner, EditDocument* document, const StrStoreW* path, std::int32_t jobKind) {
    std::int32_t job = checkedGetNewHandle(2);
    if (job < 0) return kJobNoHandle;
    if (checkedSetInteger(job, kJobKind, jobKind) < 0) {
        checkedFreeHandle(job, 0);
        return kJobKindRefused;
    }
    sendDocumentToEngine(document, job, nullptr);
    if (path) checkedSetStringW(job, kJobName, path->c_str());
    const std::int32_t result = checkedRunJob(ownerHandle(owner), heldConfigurationHandle(), job, 0);
    if (result < 0) {
        checkedFreeHandle(job, 0);
        return kJobRunFailed;
    }
    int answer = 0;
    loadDocumentFromEngine(document, nullptr, result);
    // The flag is read while the result handle is still open. A negative answer counts as not set.
    if (checkedGetFlag(result, kResultRunFlags, kRunDropText) > 0) answer = kJobNoDocument;
    checkedFreeHandle(job, 0);
    checkedFreeHandle(result, 0);
    return answer;
}
