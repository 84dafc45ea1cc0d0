// errorstorew.cpp - holder of one numbered error and its full text.
#include "core/errorstorew.h"

#include "core/char16.h"

#include <string_view>

namespace {

constexpr std::u16string_view kNoErrorText = u"(no error text)";

// Fills the format in with the arguments in the order they are consumed. The result grows as needed, and each
// directive takes an argument of its own kind, so a format can never read an integer as a text or run past
// the arguments.
std::u16string formatError(const char16_t* format, const char16_t* text1, int int1, const char16_t* text2, int int2) {
    const char16_t* texts[2] = {text1, text2};
    const int numbers[2] = {int1, int2};
    int nextText = 0;
    int nextNumber = 0;
    std::u16string out;
    const std::u16string_view f = char16View(format);
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char16_t c = f[i];
        const char16_t directive = i + 1 < f.size() ? f[i + 1] : u'\0';
        if (c != u'%' || (directive != u's' && directive != u'd' && directive != u'%')) {
            out.push_back(c);
            continue;
        }
        ++i;
        if (directive == u'%') {
            out.push_back(u'%');
        } else if (directive == u's') {
            if (nextText < 2) out.append(char16View(texts[nextText++]));
        } else if (nextNumber < 2) {
            out += decimalText(numbers[nextNumber++]);
        }
    }
    return out;
}

void assignText(StrStoreW& s, const std::u16string& text) {
    s.setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
}

std::unique_ptr<StrStoreW> copyOf(const std::unique_ptr<StrStoreW>& s) {
    return s ? std::make_unique<StrStoreW>(*s) : nullptr;
}

}  // namespace

ErrorStoreW::ErrorStoreW(const ErrorStoreW& other)
    : message(copyOf(other.message)),
      fullText(copyOf(other.fullText)),
      id(other.id),
      flags(other.flags),
      hasError(other.id != 0) {}

ErrorStoreW& ErrorStoreW::operator=(const ErrorStoreW& other) {
    if (&other == this) return *this;
    auto newMessage = copyOf(other.message);
    auto newFullText = copyOf(other.fullText);
    flags = other.flags;
    id = other.id;
    hasError = id != 0;
    message = std::move(newMessage);
    fullText = std::move(newFullText);
    return *this;
}

int ErrorStoreW::setError(int newId, const char16_t* format, const char16_t* text1, int int1, const char16_t* text2,
                          int int2) {
    if ((flags & kKeepFirstError) && id != 0) return 1;
    const bool plain = !text1 && !text2 && int1 == 0 && int2 == 0;
    // Format before touching the holder, so a failure leaves the old error in place.
    const std::u16string text = plain ? std::u16string(char16View(format)) : formatError(format, text1, int1, text2, int2);
    if (!message) message = std::make_unique<StrStoreW>();
    assignText(*message, text);
    id = newId;
    hasError = id != 0;
    return 1;
}

int ErrorStoreW::addError(int newId, const char16_t* text) {
    const std::u16string_view added = (text && *text) ? std::u16string_view(text) : kNoErrorText;
    std::u16string combined;
    if (id != 0) {
        combined = buildFullText();
        combined.append(u"; ");
    }
    combined.append(added);
    return setError(newId, combined.c_str());
}

ErrorStoreW& ErrorStoreW::operator+=(const ErrorStoreW& other) {
    if (other.id == 0) return *this;
    // Copy first: other may be this holder, whose message addError replaces.
    const std::u16string otherMessage = other.message ? other.message->toU16String() : std::u16string(kNoErrorText);
    addError(other.id, otherMessage.c_str());
    return *this;
}

void ErrorStoreW::appendErrorText(StrStoreW& s) const {
    const std::u16string text = buildFullText();
    s.append(text.c_str(), static_cast<int>(text.size()));
}

void ErrorStoreW::copyErrorText(StrStoreW& s) const {
    const std::u16string text = buildFullText();
    if (s.view() != text) assignText(s, text);
}

const StrStoreW& ErrorStoreW::getErrorText() {
    const std::u16string text = buildFullText();
    if (!fullText) fullText = std::make_unique<StrStoreW>();
    assignText(*fullText, text);
    return *fullText;
}

std::u16string ErrorStoreW::buildFullText() const {
    std::u16string text;
    if (id >= 0) {
        text += decimalText(id);
        text.append(u": ");
    }
    text.append(message ? message->view() : kNoErrorText);
    return text;
}
