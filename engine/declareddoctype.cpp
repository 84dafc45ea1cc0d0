// declareddoctype.cpp - libtidy told the declared strict or transitional doctype of a page.
#include "engine/declareddoctype.h"

#include "core/char16.h"

namespace engine {
namespace {

struct PublicIdMode {
    std::string_view publicId;
    const char* mode;
};
constexpr PublicIdMode kPublicIdModes[] = {
    {"-//W3C//DTD HTML 4.0//EN", "strict"},
    {"-//W3C//DTD HTML 4.01//EN", "strict"},
    {"-//W3C//DTD XHTML 1.0 Strict//EN", "strict"},
    {"-//W3C//DTD HTML 4.0 Transitional//EN", "transitional"},
    {"-//W3C//DTD HTML 4.01 Transitional//EN", "transitional"},
    {"-//W3C//DTD XHTML 1.0 Transitional//EN", "transitional"},
};

/// The public identifier of the doctype declaration among the document's top nodes; empty when there is none.
std::string_view declaredPublicId(TidyDoc doc) {
    for (TidyNode node = tidyGetChild(tidyGetRoot(doc)); node; node = tidyGetNext(node)) {
        if (tidyNodeGetType(node) != TidyNode_DocType) continue;
        for (TidyAttr attr = tidyAttrFirst(node); attr; attr = tidyAttrNext(attr)) {
            const ctmbstr name = tidyAttrName(attr);
            const ctmbstr value = tidyAttrValue(attr);
            if (name && value && asciiEqualNoCase(name, "PUBLIC")) return value;
        }
        return {};  // libtidy keeps one declaration
    }
    return {};
}

}  // namespace

const char* doctypeModeForPublicId(std::string_view publicId) noexcept {
    for (const PublicIdMode& entry : kPublicIdModes) {
        if (asciiEqualNoCase(entry.publicId, publicId)) return entry.mode;
    }
    return nullptr;
}

const char* declaredDoctypeMode(TidyDoc doc) { return doctypeModeForPublicId(declaredPublicId(doc)); }

bool declaresXhtml(TidyDoc doc) {
    const std::string_view publicId = declaredPublicId(doc);
    constexpr std::string_view kXhtml = "xhtml";
    for (std::size_t at = 0; at + kXhtml.size() <= publicId.size(); ++at)
        if (asciiEqualNoCase(publicId.substr(at, kXhtml.size()), kXhtml)) return true;
    return false;
}

void holdToDoctype(TidyDoc doc, const char* mode) {
    // Both options are libtidy's own and both modes are values it knows: neither is refused.
    tidyOptSetValue(doc, TidyDoctype, mode);
    tidyOptSetBool(doc, TidyStrictTagsAttr, yes);
    tidyCleanAndRepair(doc);
}

}  // namespace engine
