// fileinfoclass.h - fileinfoclass, one open document.
#pragma once

#include <cstdint>

/// One open document of the shared document array.
/// TODO(document model): names, file, encoding, editor document, messages, links and undo copies come with the
/// document model.
class fileinfoclass {
public:
    fileinfoclass() = default;
    virtual ~fileinfoclass();
    fileinfoclass(const fileinfoclass&) = delete;
    fileinfoclass& operator=(const fileinfoclass&) = delete;

    /// The engine result of the document's last check (0 or more); -1 while it has none.
    std::int32_t resultHandle = -1;

    /// Shows the numbers of bad, warning, good and not-checked links and their total in the main window's status
    /// bar. TODO(document model): the counts come with the document's links; until then nothing is shown.
    void showLinkSummary(std::uint32_t flags);
};
