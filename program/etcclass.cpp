// etcclass.cpp - etcclass, one element name of the end-tag completion list, and the list's filling and lookup.
#include "program/etcclass.h"

#include "core/char16.h"

#include <iterator>
#include <memory>

namespace {

// Holds the element names offered for end-tag completion and looks them up.
// loadEndTagCompletionElements turns this table into etcclass objects in a list supplied by the
// caller, and findEndTagCompletionElement searches such a list, so it finds nothing until the list
// has been filled.
constexpr const char16_t* kEndTagElements[] = {
    u"a",        u"abbr",     u"acronym",  u"address", u"applet",   u"article",  u"aside",    u"audio",
    u"b",        u"bdo",      u"big",      u"blink",   u"blockquote", u"body",   u"button",   u"canvas",
    u"caption",  u"center",   u"cite",     u"code",    u"colgroup", u"datalist", u"dd",       u"del",
    u"details",  u"dfn",      u"dir",      u"div",     u"dl",       u"dt",       u"em",       u"embed",
    u"fieldset", u"figure",   u"font",     u"footer",  u"form",     u"frameset", u"h1",       u"h2",
    u"h3",       u"h4",       u"h5",       u"h6",      u"head",     u"header",   u"hgroup",   u"html",
    u"i",        u"iframe",   u"ilayer",   u"ins",     u"kbd",      u"label",    u"layer",    u"legend",
    u"li",       u"map",      u"mark",     u"marquee", u"menu",     u"meter",    u"nav",      u"nobr",
    u"noembed",  u"noframes", u"nolayer",  u"noscript", u"object",  u"ol",       u"optgroup", u"option",
    u"output",   u"p",        u"pre",      u"progress", u"q",       u"rb",       u"rbc",      u"rp",
    u"rt",       u"rtc",      u"ruby",     u"s",       u"samp",     u"script",   u"section",  u"select",
    u"small",    u"span",     u"strike",   u"strong",  u"style",    u"sub",      u"sup",      u"table",
    u"tbody",    u"td",       u"textarea", u"tfoot",   u"th",       u"thead",    u"time",     u"title",
    u"tr",       u"tt",       u"u",        u"ul",      u"var",      u"video",    u"xmp",
};
// Adding or removing a name stops the build until this count is changed as well.
static_assert(std::size(kEndTagElements) == 111);

}  // namespace

void loadEndTagCompletionElements(PointerArrayManagerT<etcclass>& list) {
    // Emptying first keeps a second call from doubling the names, but it also ends the life of
    // elements found earlier.
    list.deleteAllItems();
    for (const char16_t* name : kEndTagElements) {
        auto element = std::make_unique<etcclass>(name);
        list.push(element.get());
        // Ownership is given up only after push has returned; if push throws, the unique_ptr still
        // deletes the element.
        element.release();
    }
}

etcclass* findEndTagCompletionElement(const PointerArrayManagerT<etcclass>& list, const char16_t* name) {
    if (!name) return nullptr;
    const std::size_t length = char16Length(name);
    for (etcclass* element : list) {
        // Comparing lengths first rejects most names cheaply: "a" is never compared as text with
        // "abbr". The pointer returned still belongs to the list.
        if (element->name.length == length && element->name.equalsNoCase(name)) return element;
    }
    return nullptr;
}
