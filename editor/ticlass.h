// ticlass.h - ticlass and tiextraclass, one item of a text inserter and its rarely used extra part.
#pragma once

#include <cstdint>
#include <memory>

#include "core/strstorew.h"

/// The extra part of an inserter item: texts put around each line of a selection and a program to open.
/// TODO(inserters): reading these from the inserter's configuration file comes with the inserters.
class tiextraclass {
public:
    StrStoreW prependEachLine;                ///< put before every line of the selection
    StrStoreW appendEachLine;                 ///< put after every line of the selection
    std::unique_ptr<StrStoreW> shellExecute;  ///< program or document opened through the desktop; null: none
    std::unique_ptr<StrStoreW> shellParams;   ///< parameter template of shellExecute; null: none
    std::uint32_t shellFlags = 0;
};

/// One item of a text inserter, made from one "tag" element of its configuration file. The display hint is
/// the hint with every "&" doubled; when the hint holds no "&" it is the hint itself, so it is freed once.
/// TODO(inserters): parsing the configuration file and building the menus come with the inserters.
class ticlass {
public:
    std::unique_ptr<StrStoreW> caption;           ///< never null after loading
    std::unique_ptr<StrStoreW> shiftPrependText;  ///< null when empty
    std::unique_ptr<StrStoreW> submenuPath;       ///< levels separated by "->"
    std::unique_ptr<StrStoreW> menu;              ///< caption of the top-level menu that holds the item
    std::unique_ptr<StrStoreW> insertText;        ///< the snippet
    std::unique_ptr<StrStoreW> hint;
    std::unique_ptr<tiextraclass> extra;          ///< null when no extra attribute occurred
    std::uint32_t flags = 0;
    std::int32_t image = 0;
    std::int32_t command = 0;  ///< 0 none, 1 edit the inserter's configuration file, 2 reload it

    /// The hint with every "&" doubled: hint.get() when it holds none (not owned then), else ownDisplayHint.
    const StrStoreW* displayHint = nullptr;
    std::unique_ptr<StrStoreW> ownDisplayHint;

    ticlass() = default;
    ~ticlass();
    ticlass(const ticlass&) = delete;
    ticlass& operator=(const ticlass&) = delete;
};
