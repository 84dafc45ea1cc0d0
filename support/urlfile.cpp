// urlfile.cpp - links to texts that may be file paths, for the HTML of reports.
#include "support/urlfile.h"

#include "support/pathreference.h"

void makeLinkHtml(const StrStoreW& text, StrStoreW& target, bool link, bool append) {
    // The target may be the text itself: keep a copy before emptying or appending to it.
    const StrStoreW copy = &text == &target ? StrStoreW(text) : StrStoreW(0, 1);
    const StrStoreW& source = &text == &target ? copy : text;
    if (!append) target.setString(nullptr);
    if (!link) {
        target.append(source);
        return;
    }
    StrStoreW address(source);
    if (isDrivePath(source.c_str(), kDriveWithBackslash)) {
        address.makeFileUrl();
        address.replaceAll(u" ", u"%20");
    }
    target.append(u"<a href=\"");
    target.append(address);
    target.append(u"\">");
    target.append(source);
    target.append(u"</a>");
}
