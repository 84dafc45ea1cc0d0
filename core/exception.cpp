// exception.cpp - the system's exception classes and the wrapping helper.
#include "core/exception.h"

#include "core/char16.h"

// Stores each message with a UTF-8 copy made at construction, so what() only returns a pointer,
// and builds the texts of wrapped exceptions. message_ must stay declared before utf8_, which is
// converted from it.
Exception::Exception(std::u16string message) : message_(std::move(message)), utf8_(utf16ToUtf8(message_)) {}

Exception::~Exception() = default;

std::u16string wrappedExceptionText(std::u16string_view id, const Exception& caught) {
    std::u16string text;
    text.reserve(id.size() + caught.message().size() + 32);
    text.append(id);
    text.append(u": ");
    text.append(caught.className());
    text.append(u": ");
    text.append(caught.message());
    return text;
}

void throwWrapped(std::u16string_view id, const Exception& caught) {
    // The caught type survives only as text: a wrapped EOutOfMemoryError no longer matches a
    // handler for that class.
    throw Exception(wrappedExceptionText(id, caught));
}
