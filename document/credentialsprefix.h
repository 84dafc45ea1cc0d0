// credentialsprefix.h - where credentials given for one address may be sent: the parsed prefix of that address
// (its folder, or its site root with the interface option), compared by scheme, host and port, then by path
// segments. A bare text prefix would let "http://a.com" match "http://a.com.evil/" or "http://a.com@evil/".
#pragma once

#include <cstdint>

#include "core/char16.h"
#include "core/strstorew.h"
#include "document/fileinfoextraclass.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "support/kxurl.h"
#include "support/pathreference.h"

class CredentialsPrefix {
public:

    /// The prefix of a request that sends credentials; false when it sends none or has no URL prefix.
    bool set(const fileinfoextraclass* request) {
        if (!request || !(request->flags & fileinfoextraclass::kSendCredentials)) return false;
        return setFromAddress(request->url);
    }
    /// The prefix of address; false (and covers nothing) when the prefix is no URL with a host.
    bool setFromAddress(const StrStoreW& address) {
        active_ = false;
        text_.setString(u"");
        if (address.isEmpty()) return false;
        const interfaceclass* options = prg ? prg->interfaceSettings : nullptr;
        const bool wholeSite = options && (options->Flags2V45 & interfaceclass::kFlags2V45CredentialsForDomain);
        resolveRelativeReference(text_, address.c_str(), wholeSite ? u"/" : u"./", kRefSlashMode | kRefBaseIsDocument);
        active_ = !text_.isEmpty() && url_.parse(text_.c_str(), nullptr) && url_.host && (url_.flags & KXURL::kRelative);
        if (!active_) text_.setString(u"");
        return active_;
    }
    /// The prefix as text; empty when there is none.
    const StrStoreW& text() const noexcept { return text_; }
    /// Whether address has the prefix's scheme, host and port and a path below the prefix's folder.
    bool covers(const StrStoreW& address) const {
        if (!active_) return false;
        KXURL link;
        if (!link.parse(address.c_str(), nullptr) || !link.host || !(link.flags & KXURL::kRelative)) return false;
        if (link.scheme.view() != url_.scheme.view() || link.host->view() != url_.host->view() ||
            link.port.view() != url_.port.view())
            return false;
        // The prefix names a folder: its last segment is empty, and the link's path must run below it.
        std::uint32_t folderSegments = url_.path.inarray;
        if (folderSegments > 0 && url_.path[folderSegments - 1]->isEmpty()) --folderSegments;
        if (link.path.inarray <= folderSegments) return false;
        for (std::uint32_t i = 0; i < folderSegments; ++i)
            if (!equalNoCase(link.path[i]->view(), url_.path[i]->view())) return false;
        return true;
    }

private:
    static bool equalNoCase(std::u16string_view a, std::u16string_view b) noexcept {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (char16ToLower(a[i]) != char16ToLower(b[i])) return false;
        return true;
    }

    KXURL url_;
    StrStoreW text_;
    bool active_ = false;
};
