// declareddoctype.h - a page held to the doctype it declares: libtidy told the declared strict or transitional
// doctype and asked for strict tags and attributes.
//
// Left to itself libtidy infers the version of HTML a page's content fits and stays silent about elements and
// attributes that version has, even when the page declares a stricter one: a page declaring XHTML 1.0 Strict
// that uses <center> and <font color> checks clean. Told the declared doctype, its repair pass (where it checks
// tags and attributes against the doctype it keeps) reports each element and attribute that doctype lacks, in its
// own words. HTML5 pages, pages without a doctype and other doctypes are left as libtidy sees them.
//
// The engine's check and every libtidy floor it is measured against call these the same way, so both give the
// same messages: parse, holdToDoctype with the declared mode when there is one, diagnostics.
#pragma once

#include <tidy/tidy.h>

#include <string_view>

namespace engine {

/// libtidy's doctype mode for a public identifier: "strict" for HTML 4.0, HTML 4.01 and XHTML 1.0 Strict,
/// "transitional" for their Transitional forms (compared ignoring ASCII case, as libtidy compares them); null for
/// any other identifier (frameset, HTML 3.2, XHTML 1.1, empty).
const char* doctypeModeForPublicId(std::string_view publicId) noexcept;

/// The doctype mode of the parsed doc's doctype declaration (libtidy's own, the one it kept): the mode of its
/// public identifier; null when the page has no declaration, none with a public identifier, or one without a mode.
const char* declaredDoctypeMode(TidyDoc doc);

/// Whether the parsed doc's doctype declaration names an XHTML version (its public identifier holds "XHTML", in any
/// case): XHTML 1.0, 1.1, Basic and the like. False without a declaration or public identifier; a page that is
/// XHTML only by its namespace (as HTML5 pages may be written) does not count.
bool declaresXhtml(TidyDoc doc);

/// After a successful parse of doc, before its diagnostics: sets libtidy's doctype option to mode (from
/// declaredDoctypeMode), asks for strict tags and attributes and runs libtidy's repair pass, which reports what the
/// doctype lacks through doc's message callback and changes the tree (read the document's data before). Call it
/// while the parse's tag-table lock is still held: the repair pass reads libtidy's shared tag table.
void holdToDoctype(TidyDoc doc, const char* mode);

}  // namespace engine
