// batchwizardjobclass_targets.cpp - the job's temporary target list: the copies a run works on, and the results
// carried back to the window list when the run ends.
#include <charconv>

#include "batch/batchwizardjobclass.h"
#include "batch/opendocumentcopy.h"
#include "core/exception.h"
#include "document/fileinfoclass.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/tickcount.h"
#include "program/batchwizclass.h"
#include "program/checkedengine.h"

namespace {

constexpr std::uint32_t kToolValidate = 1;
constexpr std::uint32_t kToolLinkCheck = 7;
constexpr std::uint32_t kToolSpellCheck = 8;

/// Adds a processed count (0 or more) to parent's, or puts it in place of a negative one; the child's becomes
/// -1. Returns whether anything moved.
bool moveCount(std::int32_t& child, std::int32_t& parent) {
    if (child < 0) return false;
    parent = parent < 0 ? child : parent + child;
    child = -1;
    return true;
}

/// Adds a link count above 0 to parent's; the child's becomes 0.
bool moveLinkCount(std::int32_t& child, std::int32_t& parent) {
    if (child <= 0) return false;
    parent += child;
    child = 0;
    return true;
}

}

void copyTargets(BatchWizardJobClass* job, const BatchTargetList* list) {
    if (!job || !list || !job->tempTargets) return;
    const batchwizclass* settings = job->settings();
    const std::uint32_t tool = settings ? settings->jobType : static_cast<std::uint32_t>(job->jobType);
    const bool urlsAllowed = tool == kToolValidate || tool == kToolLinkCheck || tool == kToolSpellCheck;
    for (std::uint32_t i = 0; i < list->extent(); ++i) {
        const BatchWizTargetClass* source = (*list)[i];
        if (!source || !(source->flags & BatchWizTargetClass::kProcess)) continue;
        if ((source->flags & BatchWizTargetClass::kUrl) && !urlsAllowed) continue;
        if ((source->flags & BatchWizTargetClass::kNeverValidate) && tool == kToolValidate) continue;
        std::unique_ptr<BatchWizTargetClass> copy =
            source->copy(BatchWizTargetClass::kCopyEnabled | BatchWizTargetClass::kCloneNoCompanion |
                         BatchWizTargetClass::kCloneNormalizeUrl);
        if (!copy) continue;
        copy->job = job;
        BatchWizTargetClass* placed = copy.get();
        insertTarget(job, *job->tempTargets, std::move(copy));
        if (placed->request && (placed->request->flags & fileinfoextraclass::kSendCredentials))
            job->addTargetCredentials(*placed);
    }
}

void updateArrayFromArray(BatchWizardJobClass* job, BatchTargetList* temporary, BatchTargetList* window) {
    if (!temporary || !window) throw Exception(u"BatchWizTargetClass::updateArrayFromArray(): src or dest is NULL");
    try {
        const std::uint64_t start = getTickCount64();
        for (std::uint32_t i = 0; i < window->extent(); ++i) {
            BatchWizTargetClass* target = (*window)[i];
            if (!target) continue;  // holes of a sparse list are no entries
            if (target->flags & BatchWizTargetClass::kProcess)
                target->resetResults(BatchWizTargetClass::kResetCounts);
        }
        // A followed link's target hangs below the copy it was found in, and the copy below its window target:
        // passing again until nothing moves carries every count up whatever the order of the entries. Only a
        // parent with a parent of its own can pass on what it received, so a pass that moved counts only into
        // targets without one (the window targets, in a run without followed links) is the last: the pass
        // after it would touch every copy again to move nothing.
        for (bool again = true; again;) {
            again = false;
            for (std::uint32_t i = 0; i < temporary->extent(); ++i) {
                BatchWizTargetClass* target = (*temporary)[i];
                if (!target || !target->parent) continue;
                BatchWizTargetClass& parent = *target->parent;
                bool moved = moveCount(target->errors, parent.errors);
                moved |= moveCount(target->warnings, parent.warnings);
                moved |= moveCount(target->repeatedWords, parent.repeatedWords);
                moved |= moveCount(target->misspellings, parent.misspellings);
                moved |= moveLinkCount(target->badLinks, parent.badLinks);
                moved |= moveLinkCount(target->linkWarnings, parent.linkWarnings);
                again |= moved && parent.parent;
            }
        }
        if (job && job->messageLevelEnabled(3)) {
            char seconds[32];
            const double elapsed = static_cast<double>(getTickCount64() - start) / 1000.0;
            const auto end = std::to_chars(seconds, seconds + sizeof seconds, elapsed, std::chars_format::fixed, 2).ptr;
            StrStoreW line(u"Updated target list in ");
            line.appendA(seconds, static_cast<int>(end - seconds));
            line.append(u" seconds.");
            job->addProgressLine(3, line.c_str(), BatchWizardJobClass::kLinePlain);
        }
    } catch (const Exception& e) {
        if (job) {
            StrStoreW line(u"2011120600 in updateArrayFromArray(): ");
            line.appendExceptionText(e);
            job->addProgressLine(1, line.c_str(), BatchWizardJobClass::kLineError | BatchWizardJobClass::kLinePlain |
                                                      BatchWizardJobClass::kLineFlush);
        }
        throw;
    }
}

void copyDocuments(BatchWizardJobClass* job, OpenDocumentCopies& documents) {
    if (!job || !job->tempTargets) return;
    for (std::unique_ptr<OpenDocumentCopy>& document : documents) {
        if (!document) continue;
        auto target = std::make_unique<BatchWizTargetClass>(job);
        target->text = document->location();
        target->document = std::move(document);
        job->tempTargets->push(target.get());
        target.release();
    }
    markTargetListModified(job->tempTargets.get());
}

void shrinkRecordArray(EditorLinkList& links) {
    for (std::uint32_t i = 0; i < links.extent(); ++i) {
        EditorLinkStore_Loc* entry = links[i];
        if (entry && entry->link) entry->link->compact();
    }
    if (!links.sparse) links.shrinkArrayLength();
}

std::int32_t compactTarget(BatchWizTargetClass& target) {
    if (target.normalizedText) target.normalizedText->shrinkToFit();
    target.text.shrinkToFit();
    if (target.links) shrinkRecordArray(*target.links);
    if (target.jobHandle >= 0) checkedSetInteger(target.jobHandle, ZOLENGINE_JOB_COMPACT, 1);
    if (target.resultHandle < 0) return target.resultHandle;
    // A result that goes back to its open document keeps what a check of the page shows: links, outline, tags.
    if (target.document) return 0;
    return checkedSetInteger(target.resultHandle, ZOLENGINE_RESULT_COMPACT, 1);
}
