// exception.h - the system's exception classes and the one helper that wraps a caught exception with context.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

/// Base of every exception the system raises on purpose. The message is UTF-16; what() gives a UTF-8 copy.
class Exception : public std::exception {
public:
    explicit Exception(std::u16string message);
    ~Exception() override;

    const std::u16string& message() const noexcept { return message_; }
    /// The class name as the system shows it in wrapped messages ("Exception", "EOutOfMemoryError", ...).
    virtual const char16_t* className() const noexcept { return u"Exception"; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string message_;
    std::string utf8_;
};

/// Raised when a string or container cannot get memory; the message names the failing operation.
class EOutOfMemoryError : public Exception {
public:
    using Exception::Exception;
    const char16_t* className() const noexcept override { return u"EOutOfMemoryError"; }
};

/// Raised when a text cannot be converted to the value asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
    const char16_t* className() const noexcept override { return u"EConvertError"; }
};

/// Builds "<id>: <className>: <message>" for a caught exception.
std::u16string wrappedExceptionText(std::u16string_view id, const Exception& caught);

/// Raises a plain Exception whose message is wrappedExceptionText(id, caught). Wrapping nests: the outer id first.
[[noreturn]] void throwWrapped(std::u16string_view id, const Exception& caught);

/// Runs f; an Exception escaping it is re-raised wrapped with id, anything else passes unchanged.
template <class F>
decltype(auto) guardWith(std::u16string_view id, F&& f) {
    try {
        return f();
    } catch (const Exception& e) {
        throwWrapped(id, e);
    }
}

/// Runs f, which uses the standard library's containers and strings; a std::bad_alloc escaping it is raised as
/// EOutOfMemoryError whose message is what: a text, or a callable returning one, called only after the failure
/// (so the message can report how far f got). Anything else passes unchanged.
template <class Message, class F>
decltype(auto) guardAllocation(const Message& what, F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        if constexpr (std::is_invocable_v<const Message&>) {
            throw EOutOfMemoryError(std::u16string(what()));
        } else {
            throw EOutOfMemoryError(std::u16string(what));
        }
    }
}
