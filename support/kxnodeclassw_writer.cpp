// kxnodeclassw_writer.cpp - printing a node tree into the lines of a FileStoreW and saving it as a file.
//
// The layout rests on the store's last-line-open flag: start tags, texts and end tags are added with
// kAddLeaveOpen so the next piece continues the same line, and indentation is added as "\n" followed by
// spaces, which closes the current line and opens an indented one.
#include "support/kxnodeclassw.h"
#include "support/kxnodeclassw_p.h"

#include "platform/base/codepage.h"
#include "support/filestorew.h"

#include <memory>
#include <string_view>

namespace {

constexpr const char16_t* kPlainProlog = u"<?xml version=\"1.0\"?>";
constexpr const char16_t* kUtf8Prolog = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// "\n" and level spaces: as the start of a piece added open, it closes the current line and starts an
// indented one.
void appendIndentation(StrStoreW& work, int level) {
    work.append(u"\n", 1);
    work.appendRepeated(u' ', level);
}

// Appends text escaped with the flags; text without special characters is appended as it is.
void appendEscaped(StrStoreW& work, const StrStoreW& text, flags_t flags) {
    if (!text.hasHtmlSpecialChars()) {
        work.append(text);
        return;
    }
    StrStoreW escaped;
    StrStoreW::escapeHtml(escaped, text, nullptr, flags);
    work.append(escaped);
}

// StrStoreW::append of a text that may not be followed by a zero: an empty one is not looked at.
void appendView(StrStoreW& work, std::u16string_view text) {
    if (!text.empty()) work.append(text.data(), static_cast<int>(text.size()));
}

bool hasHtmlSpecialChars(std::u16string_view text) noexcept {
    return text.find_first_of(u"\"&<>") != std::u16string_view::npos;
}

// appendEscaped for a text that is not held in a string.
void appendEscaped(StrStoreW& work, std::u16string_view text, flags_t flags) {
    if (!hasHtmlSpecialChars(text)) {
        appendView(work, text);
        return;
    }
    appendEscaped(work, StrStoreW(text), flags);
}

// Plain text: "&", "<" and ">" escaped, quotes kept.
constexpr flags_t kTextEscapes = StrStoreW::kHtmlKeepQuotes;
// Attribute values: "&", "<" and double quotes escaped, ">" kept.
constexpr flags_t kValueEscapes = StrStoreW::kHtmlKeepAngles | StrStoreW::kHtmlEscapeLt;

// An attribute value, escaped, with its line breaks as character references: the reader joins the lines of a
// quoted value with a space, so a break written as it is would come back as one (a multi-line POST body).
void appendValue(StrStoreW& work, std::u16string_view value) {
    std::size_t from = 0;
    for (std::size_t at = value.find_first_of(u"\r\n"); at != std::u16string_view::npos;
         at = value.find_first_of(u"\r\n", from)) {
        appendEscaped(work, value.substr(from, at - from), kValueEscapes);
        work.append(value[at] == u'\r' ? u"&#13;" : u"&#10;", 5);
        from = at + 1;
    }
    appendEscaped(work, value.substr(from), kValueEscapes);
}

}  // namespace

const char16_t* xmlPrologText(int kind) noexcept {
    if (kind == 1) return kPlainProlog;
    if (kind == 2) return kUtf8Prolog;
    return nullptr;
}

void KXNodeClassW::printNodeTree(KXNodeprintNodeTreeArgs& args) const {
    if (!args.target) return;
    FileStoreW& out = *args.target;
    if (args.flags & KXNodeprintNodeTreeArgs::kPlainDeclaration) {
        out.addTextCopy(kPlainProlog, 0);
        args.flags &= ~KXNodeprintNodeTreeArgs::kPlainDeclaration;
    } else if ((args.flags & KXNodeprintNodeTreeArgs::kGivenDeclaration) && args.declaration) {
        out.addTextCopy(args.declaration->view(), 0);
        args.flags &= ~KXNodeprintNodeTreeArgs::kGivenDeclaration;
    }

    printOwnPart(args);
    if (childCount() == 0) return;

    // One call per nesting level; trees read from files are at most kMaxDepth levels deep.
    const int level = args.level;
    int childLevel = level >= 0 && isTag ? level + 1 : level;
    if (flags & kFlagKeepLayout) childLevel = -1;
    bool onlyOneLineTexts = true;
    for (const KXNodeClassW* c : *children) {
        args.level = childLevel;
        c->printNodeTree(args);
        if (c->type != kTypeTextOne) onlyOneLineTexts = false;
    }
    args.level = level;
    if (!isTag) return;

    // Indented at level 0 too: "\n" then closes the open line, or adds an empty one when it was closed.
    StrStoreW& work = args.indent;
    work.setString(u"");
    if (!(flags & kFlagKeepLayout) && level >= 0 && !onlyOneLineTexts) appendIndentation(work, level);
    work.append(u"</", 2);
    appendView(work, tagNameView());
    work.append(u">", 1);
    out.addTextCopy(work.view(), FileStoreW::kAddLeaveOpen);
}

void KXNodeClassW::printOwnPart(KXNodeprintNodeTreeArgs& args) const {
    FileStoreW& out = *args.target;
    StrStoreW& work = args.indent;
    const bool comment = (flags & kFlagComment) != 0;
    const bool cdata = !comment && (flags & kFlagCData) != 0;
    const char16_t* open = comment ? u"<!--" : cdata ? u"<![CDATA[" : nullptr;
    const char16_t* close = comment ? u"-->" : cdata ? u"]]>" : nullptr;

    if (type == kTypeTextOne) {
        work.setString(open);
        if (const StrStoreExW* text = textOne_.text.get()) {
            if (open) {
                work.append(*text);
            } else {
                appendEscaped(work, *text, kTextEscapes);
            }
        }
        work.append(close);
        out.addTextCopy(work.view(), FileStoreW::kAddLeaveOpen);
        return;
    }

    if (type == kTypeTextMulti) {
        if (hasPackedLines()) {
            // Pieces without "&" or line breaks, printed as the lines they stand for.
            std::u16string buffer;
            const kxnode::LinesView packed = packedLinesView(buffer);
            const bool lastOpen = packed.pieces == 0 || packed.lastOpen;
            if (packed.pieces == 0) {
                work.setString(open);
                work.append(close);
                out.addTextCopy(work.view(), FileStoreW::kAddLeaveOpen);
                return;
            }
            bool first = true;
            packed.forEachPiece([&](std::u16string_view piece, bool last) {
                work.setString(first ? open : nullptr);
                first = false;
                if (open) {
                    appendView(work, piece);
                } else {
                    appendEscaped(work, piece, kTextEscapes);
                }
                if (last) work.append(close);
                out.addTextCopy(work.view(), last && lastOpen ? FileStoreW::kAddLeaveOpen : 0);
            });
            return;
        }
        const FileStoreW* lines = textMulti_.lines.get();
        const std::uint32_t count = lines ? lines->inarray : 0;
        // A text without lines prints as one empty line left open (a comment then as its two markers).
        const bool lastOpen = count == 0 || lines->numbers[FileStoreW::kLastLineOpen] == 1;
        const std::uint32_t printed = count == 0 ? 1 : count;
        for (std::uint32_t i = 0; i < printed; ++i) {
            const bool last = i + 1 == printed;
            work.setString(i == 0 ? open : nullptr);
            if (count != 0) {
                const StrStoreW& text = *(*lines)[i];
                if (open) {
                    work.append(text);
                } else {
                    appendEscaped(work, text, kTextEscapes);
                }
            }
            if (last) work.append(close);
            // Every line but the last closes the open line; the last stays open when the text's did.
            out.addTextCopy(work.view(), last && lastOpen ? FileStoreW::kAddLeaveOpen : 0);
        }
        return;
    }

    if (type != kTypeTag) return;
    if (kxnode::recordOf(*tagStuff()).live) {
        printPackedTag(args);
        return;
    }
    const KXNodeStuff_Tag& t = *tagStuff();
    const bool hasLines = out.inarray > 0;
    work.setString(u"");
    if (args.level > 0 && hasLines) appendIndentation(work, args.level);
    work.append(u"<", 1);
    if (t.tagName) work.append(*t.tagName);
    for (std::uint32_t i = 1; i < t.attributes.inarray; ++i) {
        const KXNodeAttributeStoreW& a = *t.attributes[i];
        work.append(u" ", 1);
        work.append(a);
        if (a.hasNoValue()) continue;
        work.append(u"=\"", 2);
        if (const StrStoreW* value = a.getValue()) appendValue(work, value->view());
        work.append(u"\"", 1);
    }
    work.append(childCount() == 0 ? u" />" : u">");
    // At level 0 a tag starts a line of its own; at level -1 it continues the open line.
    const bool ownLine = args.level == 0 && hasLines;
    out.addTextCopy(work.view(),
             ownLine ? FileStoreW::kAddCloseOpenLine | FileStoreW::kAddLeaveOpen : FileStoreW::kAddLeaveOpen);
}

// The start tag from the packed record, as printOwnPart prints it from the entries.
void KXNodeClassW::printPackedTag(KXNodeprintNodeTreeArgs& args) const {
    FileStoreW& out = *args.target;
    StrStoreW& work = args.indent;
    const bool hasLines = out.inarray > 0;
    work.setString(u"");
    if (args.level > 0 && hasLines) appendIndentation(work, args.level);
    work.append(u"<", 1);
    bool first = true;
    kxnode::forEachPacked(kxnode::recordOf(*tagStuff()), [&](const kxnode::PackedEntry& e) {
        if (!first) work.append(u" ", 1);
        // append takes nothing from a text that starts with a zero, as it does for an entry's string.
        appendView(work, e.name);
        if (first || !e.hasValue) {
            first = false;
            return true;
        }
        work.append(u"=\"", 2);
        if (e.value.find(u'&') == std::u16string_view::npos) {
            appendValue(work, e.value);
        } else {
            // The value with its references decoded, as the entry's getValue gives it.
            StrStoreW decoded(e.value);
            decoded.decodeEntities();
            appendValue(work, decoded.view());
        }
        work.append(u"\"", 1);
        return true;
    });
    work.append(childCount() == 0 ? u" />" : u">");
    const bool ownLine = args.level == 0 && hasLines;
    out.addTextCopy(work.view(),
             ownLine ? FileStoreW::kAddCloseOpenLine | FileStoreW::kAddLeaveOpen : FileStoreW::kAddLeaveOpen);
}

int KXNodeClassW::saveToFile(const StrStoreW& name, int codePage, int bom, int level, std::uint32_t flags) const {
    FileStoreW store;
    KXNodeprintNodeTreeArgs args;
    args.target = &store;
    args.level = level;
    args.flags = flags;
    constexpr std::uint32_t kEitherDeclaration =
        KXNodeprintNodeTreeArgs::kPlainDeclaration | KXNodeprintNodeTreeArgs::kGivenDeclaration;
    if (flags & kEitherDeclaration) {
        args.declaration = std::make_unique<StrStoreW>(codePage == kCodePageUtf8 ? kUtf8Prolog : kPlainProlog);
        args.flags = (flags & ~kEitherDeclaration) | KXNodeprintNodeTreeArgs::kGivenDeclaration;
    }
    printNodeTree(args);
    return store.saveToFile(name, codePage, bom, u"\r\n", 0) < 0 ? kSaveFailed : 0;
}

int KXNodeClassW::saveToFile(const char16_t* name, int codePage, int bom, int level, std::uint32_t flags) const {
    return saveToFile(StrStoreW(name), codePage, bom, level, flags);
}
