// errorstorew.h - holder of one numbered error and its full text, kept by readers, parsers and the batch engine.
//
// The full text is the identifier in decimal and ": " (left out for negative identifiers) followed by the
// message, or by "(no error text)" when no message was ever set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/strstorew.h"

class ErrorStoreW {
public:
    /// flags bit: while an error is held, later errors are ignored.
    static constexpr std::int32_t kKeepFirstError = 1;

    std::unique_ptr<StrStoreW> message;    ///< the error's message; null until the first error is set
    std::unique_ptr<StrStoreW> fullText;   ///< cache filled by getErrorText; null until first requested
    std::int32_t id = 0;                   ///< error identifier; 0 = no error
    std::int32_t flags = 0;                ///< kKeepFirstError
    bool hasError = false;                 ///< id != 0

    explicit ErrorStoreW(int flags = 0) : flags(flags) {}
    /// A deep copy, as operator=.
    ErrorStoreW(const ErrorStoreW& other);

    /// Nothing for self-assignment; otherwise copies flags and id, sets hasError from id and replaces message
    /// and fullText by copies of the other's (null where the other has none). The copies are made first, so
    /// a failed allocation (EOutOfMemoryError) leaves this holder as it was.
    ErrorStoreW& operator=(const ErrorStoreW& other);

    /// Records an error; returns 1. Under kKeepFirstError with an error already held nothing changes.
    /// Without text arguments and with both integers 0 the format becomes the message as written (a "%"
    /// stays). Otherwise the message is the format filled in: each "%s" takes the next unused text (text1,
    /// then text2; a null or used-up text is empty), each "%d" the next unused integer (int1, then int2;
    /// used-up integers write nothing), "%%" is a percent sign and any other "%" stays as written. A null
    /// format is the empty text. Only the string growth can throw (EOutOfMemoryError).
    int setError(int id, const char16_t* format, const char16_t* text1 = nullptr, int int1 = 0,
                 const char16_t* text2 = nullptr, int int2 = 0);
    /// Records a further error keeping the earlier one visible: the message becomes the current full text,
    /// "; " and text when an error is held, else text alone; a null or empty text counts as "(no error
    /// text)". Set through setError without arguments, so kKeepFirstError applies. Returns setError's result.
    int addError(int id, const char16_t* text);
    /// When other holds an error, addError with its identifier and message ("(no error text)" without one).
    ErrorStoreW& operator+=(const ErrorStoreW& other);

    /// Appends the full text to s.
    void appendErrorText(StrStoreW& s) const;
    /// Assigns the full text to s unless s already holds exactly that text.
    void copyErrorText(StrStoreW& s) const;
    /// The full text, rebuilt from the current error on every call into fullText (created when missing).
    /// The string belongs to this holder and stays valid until the holder changes it or is destroyed.
    const StrStoreW& getErrorText();

private:
    std::u16string buildFullText() const;
};
