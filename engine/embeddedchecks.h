// embeddedchecks.h - the CSS and JavaScript inside an HTML page: the contents of its style and script elements
// and the values of its style attributes, checked where they stand.
#pragma once

#include "engine/checkreport.h"

#include <deque>
#include <string_view>

namespace engine {

struct EmbeddedChecks {
    bool css = false;         ///< style elements (type absent or text/css) and style attributes
    bool javaScript = false;  ///< script elements whose type is absent, a JavaScript type or "module"
};

/// Checks what checks asks for in the page document (UTF-16, lines as the job has them) and adds the messages, at
/// their lines and characters in the page, to out. Character references in style attributes are read as the
/// characters they stand for; a message inside one points at its "&". An element whose content is a CDATA
/// section has the section's content checked. The markup is read by a light scan that never fails (see
/// tagscanner.h); at most kMaxSyntaxMessages messages are added for each of the two languages.
void checkEmbeddedCode(std::u16string_view document, const EmbeddedChecks& checks, std::deque<CheckMessage>& out);

}  // namespace engine
