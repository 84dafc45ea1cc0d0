// schemelexers.h - the lexers that stand for the editor's syntax schemes.
#pragma once

#include <memory>
#include <string_view>

class QsciLexer;

/// A new lexer for a syntax scheme named by a file type's key ("HTML", "CSS", "CPP", ...; case ignored);
/// null for an empty name or a scheme without a lexer (the text type). The caller owns it.
std::unique_ptr<QsciLexer> createLexerForScheme(std::u16string_view name);
/// True when a syntax scheme of that name has a lexer.
bool schemeHasLexer(std::u16string_view name);
