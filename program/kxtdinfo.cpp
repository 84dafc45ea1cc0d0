// kxtdinfo.cpp - KXTDInfo, the description of a task dialog beyond the message-box arguments.
#include "program/kxtdinfo.h"

#include "support/stringarraystorew.h"

KXTDInfo::KXTDInfo(QWidget* ownerWindow) : ownerWindow(ownerWindow) {}

KXTDInfo::KXTDInfo(QWidget* ownerWindow, bool useOwnerWindow)
    : ownerWindow(ownerWindow), useOwnerWindow(useOwnerWindow) {}

// Defined here because the header only forward-declares StringArrayStoreW, and destroying the
// unique_ptr to it needs the complete type.
KXTDInfo::~KXTDInfo() = default;

void KXTDInfo::addButton(const char16_t* caption) {
    if (!caption) return;
    if (!customButtons) customButtons = std::make_unique<StringArrayStoreW>();
    std::int32_t index = -1;
    customButtons->addStringEx2(caption, &index,
                                StringArrayStoreW::kAppend | StringArrayStoreW::kNoCut | StringArrayStoreW::kAcceptEmpty);
}

// A second call replaces the text but only adds flags: kExpandedOnce from an earlier call stays
// set.
void KXTDInfo::setExpandedText(const char16_t* text, std::uint32_t options) {
    if (!expandedText) expandedText = std::make_unique<StrStoreW>();
    expandedText->setString(text);
    if (options & kTextOnce) flags |= kExpandedOnce;
    if (options & kTextIsMarkup) flags |= kLinks;
}

void KXTDInfo::setFooterInformation(const char16_t* text, std::uint32_t options) { setFooter(text, options, 4); }

void KXTDInfo::setFooterWarning(const char16_t* text, std::uint32_t options) { setFooter(text, options, 1); }

// The last call decides text and icon, whereas flag bits add up: kFooterOnce survives a later call
// without kTextOnce.
void KXTDInfo::setFooter(const char16_t* text, std::uint32_t options, std::int32_t icon) {
    if (!footerText) footerText = std::make_unique<StrStoreW>();
    if (options & kTextIsMarkup) {
        footerText->setString(text);
        flags |= kLinks;
    } else {
        // The footer is shown as markup: plain text goes in escaped, its line breaks as breaks.
        StrStoreW::escapeHtml(*footerText, StrStoreW(text), nullptr, 0);
        // Escaping must come first, or the inserted break tags would be escaped as well. The CR LF
        // pair is replaced before the lone LF, so "a\r\nb" gets one break and no CR is left
        // behind.
        footerText->replaceAll(u"\r\n", u"<br>");
        footerText->replaceAll(u"\n", u"<br>");
    }
    if (options & kTextOnce) flags |= kFooterOnce;
    footerIcon = icon;
}

// This replaces any footer already set, along with its icon.
void warnUnsavedChanges(KXTDInfo* info, int kind) {
    if (info && kind == kUnsavedChangesFooter) info->setFooterWarning(u"Changes will be lost if not saved.", 0);
}
