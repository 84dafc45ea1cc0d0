// fileinfoclass.h - fileinfoclass, one open document.
#pragma once

/// One open document of the shared document array.
/// TODO(document model): names, file, encoding, editor document, result handle, messages, links and undo
/// copies come with the document model.
class fileinfoclass {
public:
    fileinfoclass() = default;
    virtual ~fileinfoclass();
    fileinfoclass(const fileinfoclass&) = delete;
    fileinfoclass& operator=(const fileinfoclass&) = delete;
};
