// toolparameters.cpp - the parameter template of an inserter item's program, expanded into an argument vector.
#include "mainwindow/toolparameters.h"

#include "core/char16.h"
#include "core/exception.h"
#include "core/strstorew.h"
#include "platform/base/programstart.h"
#include "support/pathreference.h"

namespace {

/// Longest path in the missing-file text, "..." included.
constexpr int kMissingFileShown = 63;

/// The selection up to its first carriage return or line feed.
std::u16string firstLine(const std::u16string& text) { return text.substr(0, text.find_first_of(u"\r\n")); }

/// An address with a scheme or a drive path: a ':' before any separator, after a leading letter. Any other text is
/// taken as a path, so a selection starting with "-" becomes a full path and never an option.
bool standsAlone(std::u16string_view text) {
    if (text.empty() || !isAsciiLetter(text.front())) return false;
    const std::size_t colon = text.find(u':');
    return colon != std::u16string_view::npos && text.find_first_of(u"/\\") > colon;
}

/// The selection as a full path against the location; empty when it cannot be made.
std::u16string fullPathOf(std::u16string text, const ToolParameterSource& source) {
    std::u16string base = source.location;
    const bool local = !base.empty() && base.front() == u'/';
    if (local && text.size() >= 1 && text[0] == u'/' && (text.size() < 2 || text[1] != u'/') && source.mappedRoot) {
        if (std::u16string root = source.mappedRoot(base); !root.empty()) {
            base = std::move(root);
            text.insert(0, u".");
        }
    }
    if (base.empty()) return {};
    for (char16_t& c : text)
        if (c == u'\\') c = u'/';
    StrStoreW result;
    try {
        if (resolveRelativeReference(result, base.c_str(), text.c_str(), kRefModeByBase | kRefBaseIsDocument) !=
            kRefResolved) {
            return {};
        }
    } catch (const Exception&) {
        return {};  // a location without a separator gives the path no mode
    }
    return std::u16string(result.view());
}

}  // namespace

void checkToolFile(std::u16string& error, const std::u16string& path, const ToolParameterSource& source) {
    if (!source.checkFiles || !error.empty()) return;
    if (!source.fileExists || source.fileExists(path)) return;
    StrStoreW shown{std::u16string_view(path)};
    shown.shortenWithEllipsis(-kMissingFileShown);
    error = joinText({u"file does not exist: ", shown.view()});
}

ToolParameters expandToolParameters(std::u16string_view templateText, const ToolParameterSource& source) {
    ToolParameters out;
    for (const std::u16string& part : splitWindowsCommandLine(templateText)) {
        std::u16string argument;
        for (std::size_t i = 0; i < part.size(); ++i) {
            const char16_t c = part[i];
            if (c != u'%') {
                argument += c;
                continue;
            }
            const char16_t next = i + 1 < part.size() ? part[i + 1] : u'\0';
            if (next == u'%') {
                argument += u'%';
                ++i;
            } else if (next == u'1') {
                ++i;
                if (!source.hasDocument) {
                    out.error = u"used %1 but no current document";
                    continue;
                }
                checkToolFile(out.error, source.location, source);
                argument += source.location;
            } else if (next == u'2') {
                ++i;
                if (!source.hasSelection || !source.hasDocument) {
                    out.error = u"used %2 but no current document to get selected text from";
                    continue;
                }
                const std::u16string text = firstLine(source.selection);
                if (standsAlone(text)) {
                    checkToolFile(out.error, text, source);
                    argument += text;
                    continue;
                }
                const std::u16string path = fullPathOf(text, source);
                if (path.empty()) {
                    out.error = u"used %2 but can't calculate full path";
                    continue;
                }
                checkToolFile(out.error, path, source);
                argument += path;
            } else {
                if (!out.error.empty()) return out;
                argument += u'%';
            }
        }
        out.arguments.push_back(std::move(argument));
    }
    return out;
}
