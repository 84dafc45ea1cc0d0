// spellcallbacks.h - the two callbacks through which the checking engine uses the editor's spell checker.
//
// The engine calls them only inside one of its export calls, on the calling thread (main or batch thread). Each
// thread has its own word parser and its own copies of the texts handed back, so a batch run and a check on
// the main thread never share them; the spell checker itself is shared and guards itself.
#pragma once

#include <cstdint>
#include <memory>

class SpellChecker;

/// Spell-check callback registered with engine identifier 30002. text may be null (taken as empty). Requests:
///   1     1 when the spell checker accepts the word, else 0
///   2     main thread: the set-up dialog, then the configuration is saved and its change announced; 0
///         (on another thread nothing happens)
///   4     1 when the word is to be ignored after the check (the checker's post-check ignore test), else 0
///   8     starts parsing text on this thread; 1, or -1 when the parser cannot be made
///   72    as 8, and the parser also counts characters (non-letters, "-" and "_" joiners) as it scans
///   16    frees this thread's parser; 0
///   32    the next word as a pointer to its text (valid until the next request 32 on this thread), pointing to
///         an empty text at the end; null (0) without a parser (before request 8, after request 16)
///   128   the non-letter count of the last word; 256 the joiner count before the last word
///   512   empties the main dictionary list; 0
///   1024  the number of main dictionaries
///   2048  adds text as a main dictionary name; its index (-1 for a name that can name no dictionary)
///   4096  removes the main dictionary text; its former index, or -1 when it was not listed
///   8192  1 when the main dictionary text is listed, else 0
///   other 0, nothing done
/// Without a spell checker, requests 1, 4, 1024 and 8192 give 0, 4096 gives -1, and 2, 512 and 2048 do nothing
/// and give 0; parsing works, with no pre-check ignore test. Nothing is thrown: a failure gives the request's
/// failure answer (-1 for 8, 72 and 4096, else 0).
std::intptr_t spellCallback(const char16_t* text, std::int32_t request);

/// Dictionary-names callback registered with engine identifier 30003: for selector 1, the name of main
/// dictionary index (from 0), valid until the next call on this thread. Null for any other selector, an index
/// outside the list, or without a spell checker.
const char16_t* dictionaryNamesCallback(std::int32_t selector, std::int32_t index);

/// The spell checker the callbacks use: the main window's, set when the window builds it, null (none) once the
/// window goes. Any thread; a callback that is running keeps the checker it started with alive until it ends.
void setEngineSpellChecker(std::shared_ptr<SpellChecker> checker);
/// The spell checker the callbacks use now, or null.
std::shared_ptr<SpellChecker> engineSpellChecker();
