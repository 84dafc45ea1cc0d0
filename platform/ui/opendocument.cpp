// opendocument.cpp - opens a document or web address with the program the desktop associates with it.
#include "platform/ui/opendocument.h"

#include "core/char16.h"
#include "core/strstorew.h"
#include "platform/base/shellopen.h"
#include "platform/ui/messagebox.h"

#include <utility>

// Hands the trimmed text, put into file URL form when the flag asks for it, to shellOpen and turns
// the outcome into 1 or 0. Only a failed open goes on to build the message and show the box.
int openDocument(QWidget* owner, const char16_t* text, std::uint32_t flags) {
    StrStoreW target(text);
    target.trim();
    static constexpr char16_t kFileScheme[] = u"file://";
    if ((flags & kOpenAsFileUrl) && char16CompareNoCaseN(target.c_str(), kFileScheme, 7) != 0) {
        StrStoreW url(kFileScheme);
        url.append(target);
        target = std::move(url);
    }
    if (shellOpen(target.toU16String()).opened) return 1;

    StrStoreW message(u"The operating system was unable to open the document \"");
    message.append(text);
    message.append(u"\". If this document is a URL or HTML document, then you may need an installed web browser "
                   u"and/or an active Internet connection to view it. Otherwise, you may need to tell Windows to "
                   u"associate a program with the file extension of the document.");
    showMessageBox(owner, message.c_str(), u"Error: Could Not Open Document", kMbIconError | kMbSetForeground);
    return 0;
}
