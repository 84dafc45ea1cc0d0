// batchwizclass.cpp - batchwizclass, the batch wizard's program-wide settings, and batchwizclass2, the options
// of the target list now open.
#include "program/batchwizclass.h"

#include "core/char16.h"
#include "engine/include/zolengine_ids.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "support/kxnodeclassw.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace {

// Keeps batch settings on two levels, program-wide and per target list, and picks between them by
// selector bits. The list options sit behind one owning raw pointer, and most string writes to
// them pass through setString, which also marks the target list as changed. Loading and saving the
// options element walk the same attribute table, so the two stay in step. After a change to either
// option word publishVerbosity has to run, because other threads read the atomic copy and not the
// words.
batchwizclass2*& currentListOptionsSlot() noexcept {
    static batchwizclass2* options = nullptr;
    return options;
}

// Being noreturn, it can stand as the last statement of getOptionString, which has no string to
// return a reference to.
[[noreturn]] void raiseNoString() { throw Exception(u"2011092700: retval is NULL"); }

/// The list's string for a per-list selector; raises without list options.
StrStoreW& listString(batchwizclass2* options, std::uint32_t index) {
    if (!options) raiseNoString();
    return options->getString(index);
}

/// With kGetPreferList: the list's string when there is one and it is not empty, else the program-wide one.
StrStoreW& preferList(batchwizclass2* options, std::uint16_t which, std::uint32_t index, StrStoreW& programWide) {
    if (!(which & batchwizclass::kGetPreferList)) return programWide;
    if (!options) return programWide;
    // Example: selector 0x000A (kGetDefaultCssFile with kGetPreferList) gives defaultCssFile while
    // the list's cssFile is empty, and the list's own string as soon as that holds text.
    StrStoreW& own = options->getString(index);
    return own.isEmpty() ? programWide : own;
}

bool fileExists(const StrStoreW& name) {
    // With an error code passed in, a failed query counts as "does not exist" instead of raising.
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::path(utf16ToUtf8(name.view())), ignored);
}

}  // namespace

batchwizclass2* currentListOptions() noexcept { return currentListOptionsSlot(); }

// Takes ownership. Pointers from currentListOptions and string references from getOptionString
// that belong to the old options dangle after this call, so fetch them again.
void setCurrentListOptions(std::unique_ptr<batchwizclass2> options) noexcept {
    batchwizclass2*& slot = currentListOptionsSlot();
    delete slot;
    slot = options.release();
}

batchwizclass2::batchwizclass2() = default;

// Defined here because the header only forward-declares KXNodeClassW, and destroying the
// unique_ptr needs the complete type.
batchwizclass2::~batchwizclass2() = default;

batchwizclass2& batchwizclass2::operator=(const batchwizclass2& other) {
    if (this == &other) return *this;
    // The node is copied into a local before this object changes, so an exception during that copy
    // leaves the old options whole.
    std::unique_ptr<KXNodeClassW> node;
    if (other.optionsNode) {
        node = std::make_unique<KXNodeClassW>();
        *node = *other.optionsNode;
    }
    // Assigns the whole base part at once. This bypasses setString, so the target list's clean
    // mark stays as it was.
    static_cast<BatchListValues&>(*this) = other;
    optionsNode = std::move(node);
    return *this;
}

// The reference is writable, but a change made through it does not clear the target list's clean
// mark; setString does that.
StrStoreW& batchwizclass2::getString(std::uint32_t index) {
    switch (index) {
    case kStringReportFile: return reportFile;
    case kStringCssFile: return cssFile;
    case kStringExcludeStrings: return excludeStrings;
    case kStringFooterFile: return footerFile;
    case kStringCiStrings: return ciStrings;
    case kStringExcludeLinkStrings: return excludeLinkStrings;
    case kStringCheckOnlyLinkStrings: return checkOnlyLinkStrings;
    case kStringProcessOnlyStrings: return processOnlyStrings;
    default: throw Exception(u"batchwizclass2::getString(): bad stringtoget");
    }
}

void batchwizclass2::setString(std::uint32_t index, const char16_t* text) {
    if (!text) return;
    StrStoreW* slot = nullptr;
    // Relies on indexes 1 to 8 being contiguous and all handled by getString, which therefore
    // cannot raise here. Index 9 has no case there and is picked separately.
    if (index >= kStringReportFile && index <= kStringProcessOnlyStrings) slot = &getString(index);
    else if (index == kStringReportScripts) slot = &reportScripts;
    // Storing an equal text returns early, so it does not mark the list as changed.
    if (!slot || slot->view() == std::u16string_view(text)) return;
    slot->setString(text);
    // The mark belongs to the window's target list, whichever options object is being changed.
    // loadFromNode comes through here too, so a load that alters a string also clears it.
    if (prg && prg->runtimeState && prg->runtimeState->batchTargets) prg->runtimeState->batchTargets->clean = 0;
}

namespace {

/// The attributes of the "options" element with the index of the string each holds (setString's numbering;
/// 0 for the two file lists, which setString does not reach).
struct OptionAttribute {
    const char16_t* name;
    std::uint32_t index;
    // A pointer to member lets one constant table serve every object, for reading and for writing.
    StrStoreW batchwizclass2::*field;
};
constexpr OptionAttribute kOptionAttributes[] = {
    {u"htmlreportfilename", batchwizclass2::kStringReportFile, &batchwizclass2::reportFile},
    {u"htmlreportcssfilename", batchwizclass2::kStringCssFile, &batchwizclass2::cssFile},
    {u"htmlreportscripts", batchwizclass2::kStringReportScripts, &batchwizclass2::reportScripts},
    {u"functionsfilename", 0, &batchwizclass2::functionsFiles},
    {u"veofilename", 0, &batchwizclass2::engineOptionsFiles},
    {u"htmlreportfooterfilename", batchwizclass2::kStringFooterFile, &batchwizclass2::footerFile},
    {u"excludestrings", batchwizclass2::kStringExcludeStrings, &batchwizclass2::excludeStrings},
    {u"excludelinkstrings", batchwizclass2::kStringExcludeLinkStrings, &batchwizclass2::excludeLinkStrings},
    {u"checkonlylinkstrings", batchwizclass2::kStringCheckOnlyLinkStrings, &batchwizclass2::checkOnlyLinkStrings},
    {u"cistrings", batchwizclass2::kStringCiStrings, &batchwizclass2::ciStrings},
    {u"processonlystrings", batchwizclass2::kStringProcessOnlyStrings, &batchwizclass2::processOnlyStrings},
};

/// Removes every attribute named name.
void removeAllAttributes(KXNodeClassW& node, const char16_t* name) {
    // Repeats until nothing is left to remove, so a duplicate attribute cannot bring back a value
    // that was emptied.
    while (node.removeAttribute(name)) {
    }
}

/// Sets the attribute (added when missing), or removes it for a null value.
void putAttribute(KXNodeClassW& node, const char16_t* name, const char16_t* value) {
    if (!value) {
        // The node may be a copy of the element once read, so an option now at its default must be
        // removed actively, or its old value would be saved again.
        removeAllAttributes(node, name);
        return;
    }
    node.setAttributeValue(name, value, KXNodeClassW::kAttrAddMissing);
}

/// A decimal number as the C library's leading-number conversion reads it, held to the 32 bits of an option
/// word: white space, a sign, the digits; 0 when there are none.
std::uint32_t leadingUnsigned(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    std::uint64_t value = 0;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
        // Clamping at each digit keeps the 64-bit product from overflowing however long the number
        // is: "4294967296" stops at 4294967295, and further digits leave it there.
        value = std::min<std::uint64_t>(value * 10 + (text[i] - u'0'), 0xFFFFFFFFull);
    }
    // A negative number wraps into 32 bits: "-1" gives 0xFFFFFFFF.
    return static_cast<std::uint32_t>(negative ? 0 - value : value);
}

}  // namespace

void batchwizclass2::loadFromNode(const KXNodeClassW& element) {
    auto copy = std::make_unique<KXNodeClassW>();
    *copy = element;
    removeBlankTextChildren(*copy);
    // Frees the previous node while element is still to be read below, so element must not be this
    // object's own optionsNode.
    optionsNode = std::move(copy);
    for (const OptionAttribute& a : kOptionAttributes) {
        const StrStoreW* value = element.getAttributeValueObject(a.name, 0);
        if (!value) {
            // saveToNode leaves this attribute out for "(default)", so its absence has to restore
            // that text and not keep an earlier value.
            if (a.index == kStringReportScripts) setString(kStringReportScripts, u"(default)");
            continue;
        }
        // The two file lists have index 0 and are assigned directly, which leaves the clean mark
        // alone.
        if (a.index) setString(a.index, value->c_str());
        else this->*a.field = *value;
    }
    const StrStoreW* flagsValue = element.getAttributeValueObject(u"optionflags", 0);
    // Absence and unreadable text differ: no attribute gives 0xFFFF, while a value without leading
    // digits gives 0.
    listOptionFlags = flagsValue ? leadingUnsigned(flagsValue->view()) : 0xFFFF;
}

int batchwizclass2::saveToNode(KXNodeClassW& parent) const {
    KXNodeClassW* node = parent.addChild(u"options", 0);
    if (!node) return -1;
    if (optionsNode) {
        // The new child's parent and index are kept across the node assignment and put back, so it
        // still points to its place under parent whatever the copy brings along.
        KXNodeClassW* const owner = node->parent;
        const std::int32_t at = node->index;
        *node = *optionsNode;
        node->parent = owner;
        node->index = at;
    }
    for (const OptionAttribute& a : kOptionAttributes) {
        const StrStoreW& value = this->*a.field;
        // Empty report scripts are written as an empty attribute, because leaving it out would
        // read back as "(default)". The other strings are left out when empty.
        const bool write = a.index == kStringReportScripts ? value.view() != u"(default)" : !value.isEmpty();
        putAttribute(*node, a.name, write ? value.c_str() : nullptr);
    }
    // 0xFFFF is expressed by absence, matching loadFromNode; 0x1FFFF is written as "131071". The
    // temporary text lives until the call has returned.
    putAttribute(*node, u"optionflags",
                 listOptionFlags == 0xFFFF ? nullptr : decimalText(listOptionFlags).c_str());
    return 0;
}

// Writes only the six strings in its own table; the option flags, the file lists and the remaining
// strings are not part of this block. An empty value still gives a line with its key.
void batchwizclass2::saveToText(FileStoreW& lines) const {
    static constexpr struct {
        const char16_t* key;
        StrStoreW batchwizclass2::*field;
    } kKeys[] = {
        {u"HTMLREPORTFILENAME=", &batchwizclass2::reportFile},
        {u"HTMLREPORTCSSFILENAME=", &batchwizclass2::cssFile},
        {u"HTMLREPORTFOOTERFILENAME=", &batchwizclass2::footerFile},
        {u"HTMLREPORTSCRIPTS=", &batchwizclass2::reportScripts},
        {u"EXCLUDEBEGINSTRINGS=", &batchwizclass2::excludeStrings},
        {u"CIBEGINSTRINGS=", &batchwizclass2::ciStrings},
    };
    lines.addTextCopy(u"<OPTIONS>", 0);
    for (const auto& k : kKeys) {
        StrStoreW line(k.key);
        // Works on a copy, since the stored value must keep its line breaks. A CR LF pair becomes
        // two spaces.
        StrStoreW value(this->*k.field);
        // One line holds one key: a line break inside a value would start a line the reader takes as a key.
        value.replaceChar(u'\r', u' ');
        value.replaceChar(u'\n', u' ');
        line.append(value);
        lines.addTextCopy(line.view(), 0);
    }
    lines.addTextCopy(u"</OPTIONS>", 0);
}

batchwizclass::batchwizclass() {
    recentLists.maxCount = 20;
    publishVerbosity();
}

batchwizclass::~batchwizclass() = default;

batchwizclass& batchwizclass::operator=(const batchwizclass& other) {
    if (this == &other) return *this;
    static_cast<BatchOptionValues&>(*this) = other;
    // The atomic lies outside the copied base part, so without this call a running job would keep
    // the previous verbosity.
    publishVerbosity();
    return *this;
}

void batchwizclass::copyValues(const BatchSettingsValues& other) {
    if (this == &other) return;
    static_cast<BatchSettingsValues&>(*this) = other;
    publishVerbosity();
}

StrStoreW& batchwizclass::getOptionString(std::uint16_t which) { return getOptionString(which, currentListOptions()); }

// The tests run in order and the first match wins: 0x000C (list report file and default CSS file)
// gives the list's report file. kGetPreferList only affects the branches that call preferList. The
// returned reference is the live string, not a copy.
StrStoreW& batchwizclass::getOptionString(std::uint16_t which, batchwizclass2* list) {
    if (which & kGetDefaultReportFile) return preferList(list, which, 1, defaultReportFile);
    if (which & kGetListReportFile) return listString(list, 1);
    if (which & kGetDefaultCssFile) return preferList(list, which, 2, defaultCssFile);
    if (which & kGetListCssFile) return listString(list, 2);
    if (which & kGetListExcludeStrings) return listString(list, 3);
    if (which & kGetDefaultFooterFile) return preferList(list, which, 4, defaultFooterFile);
    if (which & kGetLastReportFile) return lastReportFile;
    if (which & kGetDefaultCiStrings) return preferList(list, which, 5, defaultCiStrings);
    if (which & kGetListCiStrings) return listString(list, 5);
    if (which & kGetListFooterFile) return listString(list, 4);
    if (which & kGetListExcludeLinkStrings) return listString(list, 6);
    if (which & kGetListCheckOnlyLinkStrings) return listString(list, 7);
    if (which & kGetListProcessOnlyStrings) return listString(list, 8);
    raiseNoString();
}

void batchwizclass::setOptionString(const char16_t* text, std::uint16_t which) {
    // Null must become empty text here, because batchwizclass2::setString ignores null and the
    // list's string would stay uncleared.
    if (!text) text = u"";
    batchwizclass2* list = currentListOptions();
    // The tests are independent, so one call can store into several strings: 0x0003 sets both the
    // default and the list's report file.
    if (which & kSetDefaultReportFile) defaultReportFile.setString(text);
    if ((which & kSetListReportFile) && list) list->setString(batchwizclass2::kStringReportFile, text);
    if (which & kSetDefaultCssFile) defaultCssFile.setString(text);
    if ((which & kSetListCssFile) && list) list->setString(batchwizclass2::kStringCssFile, text);
    if ((which & kSetListExcludeStrings) && list) list->setString(batchwizclass2::kStringExcludeStrings, text);
    if (which & kSetDefaultFooterFile) defaultFooterFile.setString(text);
    if (which & kSetLastReportFile) setLastReportFile(StrStoreW(text));
    if ((which & kSetListCiStrings) && list) list->setString(batchwizclass2::kStringCiStrings, text);
    if (which & kSetDefaultCiStrings) defaultCiStrings.setString(text);
    if ((which & kSetListFooterFile) && list) list->setString(batchwizclass2::kStringFooterFile, text);
}

void batchwizclass::setLastReportFile(const StrStoreW& name) {
    lastReportFile = name;
    // The file is looked up only now; the bit does not follow a file that is created or deleted
    // later.
    if (!name.isEmpty() && fileExists(name)) {
        stateFlags |= 1u;
    } else {
        stateFlags &= ~1u;
    }
}

// Any level other than 1 and 3 clears both bits, so at most one of them is set afterwards.
void batchwizclass::setVerbosity(std::int32_t level) noexcept {
    if (level == 3) {
        optionFlags |= kVerbosityMaximum;
    } else {
        optionFlags &= ~kVerbosityMaximum;
    }
    if (level == 1) {
        optionFlags2 |= kVerbosityMinimum;
    } else {
        optionFlags2 &= ~kVerbosityMinimum;
    }
    // Published once, after both words are final, so a job thread sees the old pair or the new one
    // and no mixture.
    publishVerbosity();
}

void batchwizclass::publishVerbosity() const noexcept {
    // The two bits occupy different positions, so they can share one word; the default option
    // words give 0x1000. Relaxed order is enough because no other data is handed over with this
    // value.
    verbosityBits.store((optionFlags & kVerbosityMaximum) | (optionFlags2 & kVerbosityMinimum),
                        std::memory_order_relaxed);
}

StrStoreW& batchwizclass::getJobTypeName(StrStoreW& out) const {
    static constexpr const char16_t* kNames[] = {u"Validate",     u"Uppercase", u"Lowercase",  u"Remove tags",
                                                 u"Convert file", u"Template",  u"Link check", u"Spell check",
                                                 u"Quote",        u"HTML Tidy", u"HTML Tidy"};
    // The lower bound keeps type 0 from wrapping to a huge index. Type 7 reads entry 6, "Link
    // check"; types 10 and 11 share a name, and 12 gives "Error".
    out.setString(jobType >= 1 && jobType <= std::size(kNames) ? kNames[jobType - 1] : u"Error");
    return out;
}

void batchwizclass::prepare(std::uint8_t flags) {
    // Frees any earlier buffer, so pointers to it must not be kept across this call.
    if (flags & kPrepareReportBuffer) reportBuffer = std::make_unique<FileStoreW>();
    if (!(flags & kPrepareJobSubtype)) return;
    // Reset first, so that every early return and a search without a match leave -1 and not the
    // index of an earlier name.
    jobSubtypeIndex = -1;
    const EngineEntryPoints& engine = engineEntryPoints();
    // Tested before the handle is requested, since that request may load the configuration and
    // raise.
    if (!engine.ZOLGetIntegerEZ || !engine.ZOLGetString2W) return;
    const std::int32_t config = heldConfigurationHandle();
    const std::int32_t count = engine.ZOLGetIntegerEZ(config, ZOLENGINE_OPTION_VALIDATION_TYPE_COUNT);
    for (std::int32_t i = 0; i < count; ++i) {
        const char16_t* name = engine.ZOLGetString2W(config, ZOLENGINE_OPTION_VALIDATION_TYPE_NAMES, i);
        // A null name is skipped. The index is not updated when jobSubtype changes later, so
        // prepare has to run again after that.
        if (name && char16CompareNoCase(name, jobSubtype.c_str()) == 0) {
            jobSubtypeIndex = i;
            return;
        }
    }
}
