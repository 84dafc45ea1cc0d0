// linkcheckrounds.cpp - LinkCheckRounds, the editor's side of the engine's link-check rounds.
#include "document/linkcheckrounds.h"

#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "engine/include/zolengine_ids.h"
#include "program/checkedengine.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"

#include <limits>
#include <string>

bool LinkCheckRounds::start(fileinfoclass& document, QWidget* owner, std::intptr_t messageWindow) {
    const std::int32_t job = checkedGetNewHandle(ZOLENGINE_KIND_JOB);
    if (job < 0) return false;
    // Until the engine adopts the job (a run that started), it is ours to free.
    const auto dropJob = [job] {
        checkedFreeHandle(job, 0);
        return false;
    };
    if (checkedSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_LINK_CHECK) < 0) return dropJob();
    const std::int32_t round = started_ == std::numeric_limits<std::int32_t>::max() ? 1 : started_ + 1;
    started_ = round;
    const std::u16string windowLine = decimalText(static_cast<std::uint64_t>(messageWindow));
    const std::u16string messageLine = decimalText(round);
    if (checkedSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, windowLine.c_str()) < 0 ||
        checkedSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, messageLine.c_str()) < 0)
        return dropJob();
    if (checkedRunJob(engineWindowHandle(owner), heldConfigurationHandle(), job, 0) < 0) return dropJob();
    document_ = DocumentRef(&document);
    stopped_ = false;
    number_ = round;
    return true;
}

void LinkCheckRounds::stopFor(const fileinfoclass& document, PointerArrayManagerT<fileinfoclass>* documents) {
    const EngineEntryPoints& e = engineEntryPoints();
    if (stopped_ || document_.openIn(documents) != &document) {
        // Its links may wait in the queue for another page's running round or for the next round, whichever page
        // starts it, as claims of one round or of several (a page checked again before they were taken).
        if (e.ZOLSetInteger3) e.ZOLSetInteger3(ZOLENGINE_WITHDRAW_LINKS, document.linkRequester());
        return;
    }
    if (e.ZOLSetFlag2) e.ZOLSetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_STOP_LINK_CHECKING, 1);
    stopped_ = true;
    fileinfoclass::resetLinkCheckMarks(documents);
}

bool LinkCheckRounds::noticeWanted(bool roundEnds, std::int32_t round) {
    // A notice of an earlier round (its end, or progress still queued when the next began) says nothing and leaves
    // the last round alone.
    if (round != 0 && round != number_) return false;
    const bool wanted = !stopped_;
    if (roundEnds) {
        document_ = DocumentRef();
        stopped_ = false;
        number_ = 0;
    }
    return wanted;
}
