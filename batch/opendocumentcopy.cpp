// opendocumentcopy.cpp - the copy of an open document that a batch run reads on its threads.
#include "batch/opendocumentcopy.h"

#include "document/fileinfoclass.h"
#include "document/fileinfoextraclass.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editdocument.h"
#include "program/enginebinding.h"
#include "support/filestorew.h"

// Takes its whole snapshot in the constructor, so that the later calls work from the object's own
// members. setJobOptions only passes stored values on, while sendTextToEngine empties lines_ and
// so delivers the text once. A document without a web request leaves reply_ null, and one without
// an editor leaves lines_ empty.
OpenDocumentCopy::OpenDocumentCopy(fileinfoclass& document)
    : document_(&document),
      location_(document.getFinalLocation()),
      fileType_(document.getFileType()),
      validationType_(document.getConfigIndex()),
      saveCodePage_(document.saveCodePage),
      unicodeCodePage_(document.hasUnicodeCodePage()),
      bomKind_(document.bomKind),
      lineBreakCode_(engineLineBreakCode()) {
    document.getName(fileName_, fileinfoclass::kNameFileName);
    document.getName(pageAddress_,
                     fileinfoclass::kNamePath | fileinfoclass::kNameWebAddress | fileinfoclass::kNameFinalAddress);
    if (const fileinfoextraclass* request = document.webRequest) {
        reply_ = std::make_unique<fileinfoextraclass>();
        reply_->charset = request->charset;
        reply_->contentType = request->contentType;
        if (request->headerLines)
            for (const StrStoreW* line : *request->headerLines) reply_->addHeaderLine(line->view());
    }
    if (const EditDocument* text = document.editDocument) {
        const std::int32_t count = text->lineCount();
        lines_.reserve(static_cast<std::size_t>(count));
        for (std::int32_t line = 0; line < count; ++line) lines_.push_back(text->lineText(line));
    }
}

OpenDocumentCopy::~OpenDocumentCopy() = default;

void OpenDocumentCopy::setJobOptions(std::int32_t job) const {
    setDocumentJobOptions(job, saveCodePage_, unicodeCodePage_, bomKind_, reply_.get());
}

void OpenDocumentCopy::sendTextToEngine(std::int32_t job) {
    const EngineEntryPoints& e = engineEntryPoints();
    // Either entry point may be null, in which case the job gets nothing, though the text is still
    // dropped below.
    if (e.ZOLSetInteger && e.ZOLSetStringW) {
        e.ZOLSetInteger(job, ZOLENGINE_JOB_FRESH_INPUT, 0);
        e.ZOLSetInteger(job, ZOLENGINE_JOB_LINE_BREAK, lineBreakCode_);
        for (const std::u16string& line : lines_) appendJobLine(e, job, line);
    }
    // Swapping with an empty temporary gives the memory back at once; clear() would keep the
    // vector's capacity.
    std::vector<std::u16string>().swap(lines_);
}
