// programlinks.cpp - the maker's support form and online help pages.
#include "program/programlinks.h"

#include "core/strstorew.h"
#include "platform/ui/opendocument.h"
#include "program/enginebinding.h"

#include "zolvane_version.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace {

constexpr const char16_t* kSupportFormBase = u"https://www.brackenfold.com/zolvane/support/";
constexpr const char16_t* kOnlineHelpBase = u"https://www.brackenfold.com/zolvane/help/";
/// ZOLDisplayHelpW: open an address or file with its associated program.
constexpr std::int32_t kDisplayHelpOpenAddress = 35001;

std::u16string decimal(int value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::u16string(digits, end);
}

std::u16string urlEncoded(const std::u16string& text) {
    StrStoreW encoded;
    encoded.urlEncode(text.c_str(), 0);
    return encoded.toU16String();
}

/// Through the engine when its library is bound, else through the desktop. This platform has no application
/// window to name, so the engine is given none (0).
void openAddress(const std::u16string& address) {
    if (auto displayHelp = engineEntryPoints().ZOLDisplayHelpW) {
        displayHelp(0, kDisplayHelpOpenAddress, address.c_str(), 0);
        return;
    }
    openDocument(nullptr, address.c_str(), 0);
}

}  // namespace

std::u16string programVersionText() {
    std::u16string release = decimal(zolversion::kPatch);
    while (release.size() < 3) release.insert(release.begin(), u'0');
    return decimal(zolversion::kMajor) + u"." + decimal(zolversion::kMinor) + release;
}

std::u16string supportFormAddress() {
    return std::u16string(kSupportFormBase) + u"?s=Ask+a+Question&v=" + urlEncoded(programVersionText());
}

void openSupportForm() { openAddress(supportFormAddress()); }

int openHelpTopic(int topic, const char16_t* name) {
    if (topic < 0 || !name || !*name) return 0;
    openAddress(std::u16string(kOnlineHelpBase) + u"?m=" + decimal(topic) + u"&h=" + urlEncoded(name) + u"&v=" +
                urlEncoded(programVersionText()));
    return 1;
}
