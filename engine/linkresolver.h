// linkresolver.h - link texts made absolute against one base URL, the common forms without a URL parse.
//
// Most links of a page are a plain relative path ("a/b.html"), perhaps after "../" or "./" steps and with a query
// or fragment, or a fragment or query alone ("#part", "?q"). Against a hierarchical base the parser's answer to
// these is a piece of the base's own text with the link appended, so the resolver writes that text directly. Any
// other form (a scheme, a leading "/", escapes, dot segments inside the path, units the parser would encode or
// note) is declined, and the caller parses it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class KXURL;

namespace engine {

/// A relative path that names a file as written: segments of ASCII letters, digits, "-", "_" and "." with no
/// empty, "." or ".." segment and no leading "/". Anything else (escapes, queries, dot segments) needs the parser.
bool isPlainRelativePath(std::u16string_view link) noexcept;

class LinkResolver {
public:
    /// A resolver that declines every link.
    LinkResolver() = default;
    /// Takes the texts it needs from base. A base the parser would not use as one (it holds a noted error), one
    /// without a hierarchical path and one with a user name or password (which a relative link does not take
    /// over) give a resolver that declines every link.
    explicit LinkResolver(const KXURL& base);

    /// out = the text that parsing link against the base and serializing the URL gives, and true; false, with
    /// out unspecified, for a link of another form.
    bool resolve(std::u16string_view link, std::u16string& out) const;

private:
    std::u16string withQuery_;     // the base serialized without its fragment
    std::u16string withoutQuery_;  // the base serialized without its query and fragment
    std::size_t pathStart_ = 0;    // index in withoutQuery_ of the "/" that starts the path
    std::size_t folderEnd_ = 0;    // index in withoutQuery_ just past the path's last "/"
    bool usable_ = false;
};

}  // namespace engine
