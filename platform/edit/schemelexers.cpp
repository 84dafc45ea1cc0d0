// schemelexers.cpp - the lexers that stand for the editor's syntax schemes.
#include "platform/edit/schemelexers.h"

#include "core/char16.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerlua.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexertcl.h>
#include <Qsci/qscilexerxml.h>

#include <cstddef>

namespace {

// Turns a scheme name into a new QScintilla lexer in two steps: kindOf() looks the name up in a
// table, and createLexerForScheme() builds the lexer class for the Kind it gets. schemeHasLexer()
// stops after the first step, so it answers without building anything; the two agree as long as
// each Kind except None has its case in the switch. A new scheme for a known lexer needs only a
// table row, a new lexer class also a Kind and a case.
enum class Kind { None, Html, JavaScript, Css, Cpp, Pascal, Lua, Perl, Python, Sql, Tcl, Xml };

// Several names may share a kind: "C" and "CPP" both give Kind::Cpp.
struct SchemeLexer {
    const char16_t* name;
    Kind kind;
};

// Scheme names are the file types' keys; VB, DFM and Rexx have no lexer of their own here and stay plain.
constexpr SchemeLexer kLexers[] = {
    {u"HTML", Kind::Html},     {u"PHP", Kind::Html},      {u"JavaScript", Kind::JavaScript},
    {u"CSS", Kind::Css},       {u"C", Kind::Cpp},         {u"CPP", Kind::Cpp},
    {u"DELPHI", Kind::Pascal}, {u"Lua", Kind::Lua},       {u"Perl", Kind::Perl},
    {u"Python", Kind::Python}, {u"SQL", Kind::Sql},       {u"TCL", Kind::Tcl},
    {u"XML", Kind::Xml},
};

// Takes the first row that matches with ASCII case ignored, so "python" finds Python; an empty or
// unlisted name gives None.
Kind kindOf(std::u16string_view name) {
    for (const SchemeLexer& entry : kLexers)
        if (asciiEqualNoCase(name, entry.name)) return entry.kind;
    return Kind::None;
}

}  // namespace

std::unique_ptr<QsciLexer> createLexerForScheme(std::u16string_view name) {
    switch (kindOf(name)) {
    case Kind::Html: return std::make_unique<QsciLexerHTML>();
    case Kind::JavaScript: return std::make_unique<QsciLexerJavaScript>();
    case Kind::Css: return std::make_unique<QsciLexerCSS>();
    case Kind::Cpp: return std::make_unique<QsciLexerCPP>();
    case Kind::Pascal: return std::make_unique<QsciLexerPascal>();
    case Kind::Lua: return std::make_unique<QsciLexerLua>();
    case Kind::Perl: return std::make_unique<QsciLexerPerl>();
    case Kind::Python: return std::make_unique<QsciLexerPython>();
    case Kind::Sql: return std::make_unique<QsciLexerSQL>();
    case Kind::Tcl: return std::make_unique<QsciLexerTCL>();
    case Kind::Xml: return std::make_unique<QsciLexerXML>();
    // None leaves the switch for the null return. Without a default label, a compiler that warns
    // about unhandled enumerators can point out a Kind that lacks its case.
    case Kind::None: break;
    }
    return nullptr;
}

bool schemeHasLexer(std::u16string_view name) { return kindOf(name) != Kind::None; }
