// recordingbrowser.h - a browser control for the benchmarks that only counts the navigations it was asked for;
// its pages never load, so what is timed is the window's own work around the browser.
#pragma once

#include "platform/browser/browsercontrol.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class RecordingBrowser : public BrowserControl {
public:
    RecordingBrowser() : widget_(new QWidget) {}
    ~RecordingBrowser() override { delete widget_.data(); }
    QWidget* widget() override { return widget_.data(); }
    void setEvents(Events) override {}
    bool isBusy() const override { return false; }
    void stop() override {}
    int readyState() const override { return kReadyComplete; }
    void navigate(const std::u16string&) override { ++navigations; }
    bool goBack() override { return false; }
    bool goForward() override { return false; }
    void refresh() override {}
    std::u16string locationUrl() const override { return {}; }
    bool hasDocument() const override { return false; }
    void setSilent(bool) override {}
    bool silent() const override { return false; }
    SaveResult saveSource(const std::u16string&) override { return SaveResult::NoDocument; }
    void find(const std::u16string&, bool, bool) override {}
    void print() override {}

    long navigations = 0;

private:
    QPointer<QWidget> widget_;
};

/// Makes every browser pane from now on use a recording control; newest is set to the latest one made.
inline void useRecordingBrowsers(RecordingBrowser*& newest) {
    setBrowserControlFactory([&newest] {
        auto control = std::make_unique<RecordingBrowser>();
        newest = control.get();
        return control;
    });
}
