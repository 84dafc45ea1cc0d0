// tabinfoclass.h - tabinfoclass, one document tab strip with its panel and edit view over the shared document
// array.
#pragma once

/// One tab strip of the run-time state's tab-strip list.
/// TODO(tab strips): the tab control, panel, edit view and the document array they show come with the tab
/// strips; deleting a strip will then clear its tab control's tag.
class tabinfoclass {
public:
    tabinfoclass() = default;
    ~tabinfoclass();
    tabinfoclass(const tabinfoclass&) = delete;
    tabinfoclass& operator=(const tabinfoclass&) = delete;
};
