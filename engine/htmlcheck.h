// htmlcheck.h - the HTML check: one libtidy parse and diagnosis of a document, turned into a CheckReport.
//
// Every check uses a fresh libtidy document (libtidy carries state from one document to the next otherwise); what
// libtidy shares between documents, its tag table, is guarded by the tag-table lock (tagtablelock.h), so checks
// on any number of threads give the messages of a check alone. Nothing is printed: every diagnostic arrives
// through the message callback.
#pragma once

#include "engine/checkreport.h"
#include "engine/nestingdepth.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

struct HtmlCheckSettings {
    /// libtidy's accessibility level: 0 none, 1-3 the WCAG priorities checked. Each accessibility message is typed
    /// by its checkpoint's priority (wcagpriority.h).
    std::int32_t accessibilityLevel = 0;
    /// Links, outline, tag counts, title, description and base address are gathered too.
    bool gatherDocumentData = true;
    /// A page nesting its elements deeper than this is not given to libtidy: the check gives one error instead.
    std::int32_t nestingLimit = kDefaultNestingLimit;
    /// A page with an element of more attributes than this is not given to libtidy either.
    std::int32_t attributeLimit = kDefaultAttributeLimit;
};

/// XHTML pages are parsed a second time by libtidy's XML parser, for their well-formedness; a page that it would
/// nest deeper than this (xmlnestingdepth.h) is not given to it, and gets one message that it was not checked.
inline constexpr std::int32_t kXmlNestingLimit = 200000;

/// Runs work, libtidy's XML parse of a text that xmlNestingDepth (xmlnestingdepth.h) measures depth levels deep
/// and what is done with its tree while the parse's limits hold, on a thread with a stack sized for that depth,
/// and waits for it: the caller's locks and buffers serve work as they would serve the caller. What work throws
/// is thrown here. False, with work not run, when no such thread can be started (address space or threads
/// running out; at kXmlNestingLimit the stack is some 53 MB).
bool runOnXmlParseStack(std::uint64_t depth, const std::function<void()>& work);

/// The nesting limit the host set in the environment variable ZOLVANE_NESTING_LIMIT (a positive decimal number),
/// read on the first call; kDefaultNestingLimit when it is unset or not such a number.
std::int32_t configuredNestingLimit();
/// The attribute limit of one element the host set in the environment variable ZOLVANE_ATTRIBUTE_LIMIT (a positive
/// decimal number), read on the first call; kDefaultAttributeLimit when it is unset or not such a number.
std::int32_t configuredAttributeLimit();

/// Checks text (UTF-8, lines joined by LF: line n of the text is line n of the job). Messages come in libtidy's
/// order with every libtidy level but the configuration and dialogue ones; a page that declares a strict or
/// transitional doctype is held to it (declareddoctype.h). A page nested deeper than the settings' limit, or with
/// an element of more attributes than their limit, gets one error at the start tag that passes it, and nothing
/// else: its result flags say ZOLENGINE_DOCUMENT_NOT_GATHERED, so its empty links and outline never pass for a
/// clean page's. A page that declares XHTML also gets the first fault of libtidy's XML parse, unless the HTML
/// messages already fault its line; past kXmlNestingLimit, or when no thread with the stack that parse needs can be
/// started, it gets one message that its well-formedness was not checked instead, and the rest of its check stands.
/// Raises EOutOfMemoryError when memory runs out and Exception when libtidy cannot be set up.
CheckReport checkHtml(std::string_view text, const HtmlCheckSettings& settings);

/// Whether libtidy's XML parse of text (UTF-8), as checkHtml runs it over a page that declares XHTML, reports a
/// warning or an error. For checking the quick well-formedness scan (xmlwellformed.h) against libtidy. Runs the
/// parse whatever the depth of text, on a stack sized for it as checkHtml does; raises EOutOfMemoryError when that
/// stack cannot be had.
bool xmlParseFindsFault(std::string_view text);

/// The depth of the tree libtidy's XML parse of text (UTF-8) builds as checkHtml runs it, whatever that depth: the
/// most elements with content inside one another. For holding the XML nesting measure (xmlnestingdepth.h) to
/// libtidy; the parse runs on the stack the check would give it, and raises EOutOfMemoryError when that stack
/// cannot be had.
std::uint64_t xmlParseTreeDepth(std::string_view text);

/// UTF-16 text of UTF-8 bytes; invalid bytes become U+FFFD.
std::u16string utf16FromUtf8(std::string_view bytes);

}  // namespace engine
