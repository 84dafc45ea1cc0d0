// lostcharacters.cpp - what a save in a code page loses of a text, judged once per distinct character.
#include "document/lostcharacters.h"

#include "core/char16.h"
#include "platform/base/unencodable.h"
#include "platform/ui/qtstrings.h"

#include <QString>

#include <limits>
#include <unordered_map>

namespace {

/// Whether a and b are the same text in canonical terms: a save that writes one and reads back the other loses
/// nothing.
bool canonicallyEquivalent(std::u16string_view a, std::u16string_view b) {
    return toQString(a).normalized(QString::NormalizationForm_D) ==
           toQString(b).normalized(QString::NormalizationForm_D);
}

constexpr std::uint32_t kNotLost = std::numeric_limits<std::uint32_t>::max();

}  // namespace

LostCharacters::LostCharacters(int codePage, std::u16string_view text) {
    // The verdict of each distinct character (by code point, a lone surrogate by its unit) and of each distinct
    // run read together: kNotLost, or the index of its read-back.
    std::unordered_map<char32_t, std::uint32_t> characters;
    std::unordered_map<std::u16string, std::uint32_t> runs;
    const auto verdictOf = [&](std::u16string_view piece, std::u16string_view readBack, std::uint32_t& verdict) {
        if (canonicallyEquivalent(piece, readBack)) {
            verdict = kNotLost;
            return;
        }
        verdict = static_cast<std::uint32_t>(readBacks_.size());
        readBacks_.emplace_back(readBack);
    };
    kxVisitLostCharacters(codePage, text, [&](const KxLostCharacter& lost) {
        const std::u16string_view piece = text.substr(lost.offset, lost.units);
        std::uint32_t verdict;
        if (lost.units == kxCharacterUnits(piece, 0)) {
            const char32_t key = lost.units == 2 ? surrogatePairCodePoint(piece[0], piece[1]) : piece[0];
            const auto [at, fresh] = characters.try_emplace(key, kNotLost);
            if (fresh) verdictOf(piece, lost.readBack, at->second);
            verdict = at->second;
        } else {
            const auto [at, fresh] = runs.try_emplace(std::u16string(piece), kNotLost);
            if (fresh) verdictOf(piece, lost.readBack, at->second);
            verdict = at->second;
        }
        if (verdict != kNotLost)
            pieces_.push_back({lost.offset, static_cast<std::uint32_t>(lost.units), verdict});
        return true;
    });
}

std::vector<TextReplacement> LostCharacters::replacements() const {
    std::vector<TextReplacement> out;
    for (const Piece& piece : pieces_) {
        const auto offset = static_cast<std::int32_t>(piece.offset);
        const auto units = static_cast<std::int32_t>(piece.units);
        // Pieces side by side are one range, so a run of them is one change.
        if (!out.empty() && out.back().offset + out.back().count == offset) {
            out.back().count += units;
            out.back().text += readBack(piece);
        } else {
            out.push_back({offset, units, std::u16string(readBack(piece))});
        }
    }
    return out;
}

std::string LostCharacters::writtenText(std::u16string_view text) const {
    std::u16string written;
    written.reserve(text.size());
    std::size_t done = 0;
    for (const Piece& piece : pieces_) {
        if (readBack(piece) != u"?") continue;
        written.append(text.substr(done, piece.offset - done));
        written += u'?';
        done = piece.offset + piece.units;
    }
    written.append(text.substr(done));
    return utf16ToUtf8(written);
}
