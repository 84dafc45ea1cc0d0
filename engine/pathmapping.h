// pathmapping.h - path mapping: local folders served at web addresses, so that a local path, and the links of a
// page kept in such a folder, can be given as the addresses a web server would serve them at.
//
// The rules are the configuration's text 7130: rules separated by tabs, each "folder=>address", split at the last
// "=>" (an address cannot hold ">"), blanks around either part ignored, e.g.
//     /home/ann/site=>http://localhost/	/srv/www/docs=>https://example.org/docs/
// A rule whose folder is empty or not absolute (not starting with "/"), or whose address is empty, is left out.
// Paths compare case-sensitively and by whole components: the folder "/site" holds "/site/a.htm" but not
// "/siteold/a.htm". When several folders hold a path, the longest wins.
//
// A path is normalised before a rule is chosen ("." and ".." segments resolved, ".." at "/" staying there, "//"
// as "/"), and the part below the folder is percent-encoded as UTF-8 (everything but letters and digits of ASCII,
// "-", ".", "_", "~" and "/"; a lone surrogate as U+FFFD): so a path with "..", "%" or non-ASCII letters maps to
// the address of the file it names, and never to one above the folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Configuration;
struct JobRequest;
class Result;

class PathMapping {
public:
    struct Rule {
        std::u16string folder;   ///< normalised, without a final "/" ("/" for the root itself)
        std::u16string address;  ///< as given
    };

    PathMapping() = default;
    /// The rules of a rules text (format above).
    static PathMapping fromRules(std::u16string_view rules);

    const std::vector<Rule>& rules() const noexcept { return rules_; }

    /// 24006: the address that path (a local path, or a "file:" URL) maps to; nothing when no rule holds it or
    /// it is not absolute.
    std::optional<std::u16string> addressOf(std::u16string_view path) const;
    /// 24010: the folder of the rule that holds location, with a final "/"; nothing when none does.
    std::optional<std::u16string> rootOf(std::u16string_view location) const;
    /// Job kind 16: text (a page whose own path is documentPath) with the local links of its link attributes
    /// replaced by their addresses. A link relative to the page or a "file:" URL maps when a rule holds the file
    /// it names; a link starting with one "/" is taken below the folder of the rule that holds the page. Query
    /// and fragment stay as written; other links (other schemes, "//host", fragments only) are left alone.
    std::u16string mapLinks(std::u16string_view text, std::u16string_view documentPath) const;

private:
    const Rule* ruleFor(std::u16string_view normalised) const;
    std::u16string addressBelow(const Rule& rule, std::u16string_view normalised) const;

    std::vector<Rule> rules_;
};

/// path with "." and ".." segments resolved and repeated "/" merged, keeping a final "/"; nothing when path does
/// not start with "/".
std::optional<std::u16string> normalizeLocalPath(std::u16string_view path);

/// The editor configuration's rules, which answer the handle-less 24006 and 24010: published whenever an editor
/// configuration's rules may have changed, read by any thread.
void publishEditorMapping(std::shared_ptr<const PathMapping> mapping);
std::shared_ptr<const PathMapping> editorMapping();

/// The rules of a configuration (7130).
PathMapping mappingOf(Configuration& configuration);
/// Publishes the rules of configuration when it is an editor configuration (kind 1); others are left alone.
void publishMappingOf(Configuration& configuration);

/// Runs a job of kind 16: the request's text with its links mapped by the configuration's rules, against the
/// request's location (8004, else 8000), as the result's text lines (12000, 6002). Lone surrogates of the job's
/// lines come back as U+FFFD.
std::shared_ptr<Result> runPathMappingJob(Configuration& configuration, const JobRequest& request);

}  // namespace engine
