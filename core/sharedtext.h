// sharedtext.h - SharedText, an immutable UTF-16 text that copies share, and SharedTextPool, which hands out one
// SharedText per distinct text.
//
// A check can report hundreds of thousands of messages whose texts and categories repeat: each distinct text is
// stored once and every message that reports it holds a 16-byte reference. A SharedText is never changed in
// place (setString replaces the reference), so sharing is safe on one thread; the reference count itself is
// atomic, so copies may also be dropped on other threads.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::u16string_view text)
        : text_(text.empty() ? nullptr : std::make_shared<const std::u16string>(text)) {}

    /// Replaces the text by a copy of text (null: empty); copies made before keep the old one.
    void setString(const char16_t* text) {
        *this = SharedText(text ? std::u16string_view(text) : std::u16string_view());
    }

    /// The text, zero-terminated; "" when empty. Valid while this object (or a copy) holds it.
    const char16_t* c_str() const noexcept { return text_ ? text_->c_str() : u""; }
    std::u16string_view view() const noexcept { return text_ ? std::u16string_view(*text_) : std::u16string_view(); }
    std::u16string toU16String() const { return std::u16string(view()); }
    std::size_t length() const noexcept { return text_ ? text_->size() : 0; }
    bool isEmpty() const noexcept { return !text_ || text_->empty(); }
    /// Whether both hold the same stored text (not only equal texts).
    bool sharesWith(const SharedText& other) const noexcept { return text_ == other.text_; }

private:
    std::shared_ptr<const std::u16string> text_;  ///< null for the empty text
};

/// Hands out the same SharedText for equal texts while the pool lives; the texts outlive the pool in the copies.
class SharedTextPool {
public:
    /// The pool's SharedText for text (null: the empty text).
    SharedText get(const char16_t* text) {
        if (!text || !*text) return {};
        const std::u16string_view key(text);
        if (const auto found = texts_.find(key); found != texts_.end()) return found->second;
        SharedText shared(key);
        // The key views the shared copy, which lives as long as the entry.
        texts_.emplace(shared.view(), shared);
        return shared;
    }

private:
    std::unordered_map<std::u16string_view, SharedText> texts_;
};
