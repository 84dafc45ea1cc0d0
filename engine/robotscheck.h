// robotscheck.h - the line check of a robots.txt file: known fields, rules inside a group, sitemap addresses and
// crawl delays.
//
// Crawlers read robots.txt leniently and skip what they do not understand, so a mistake there goes unnoticed
// while it silently lets a crawler in or keeps it out. The check reports what a crawler would skip or misread.
// Invalid UTF-8 is reported by the job's input like every other document's.
#pragma once

#include "engine/syntaxmessages.h"

#include <string_view>

namespace engine {

/// Checks text (a whole robots.txt) line by line; each message is placed at the line's field or value:
/// - a line that is no "field: value" pair (error);
/// - a field other than User-agent, Allow, Disallow, Sitemap, Crawl-delay and Host (warning);
/// - an Allow, Disallow or Crawl-delay line before any User-agent line, which no crawler reads (error);
/// - a Sitemap whose value is no absolute URL (error);
/// - a Crawl-delay whose value is no decimal number of seconds (error).
/// Comments ("#" to the end of the line) and blank lines are skipped.
void checkRobotsTxt(std::u16string_view text, SyntaxMessages& messages);
/// Gives the next messages the robots.txt check's group, category and last-warning ID.
void useRobotsMessageKind(SyntaxMessages& messages);

}  // namespace engine
