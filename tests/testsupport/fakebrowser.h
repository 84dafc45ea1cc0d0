// fakebrowser.h - a synchronous browser control for the tests: navigating completes at once (unless held), the
// pages' sources are given by the test, and every call is recorded. No browser engine starts.
#pragma once

#include "platform/base/fileurl.h"
#include "platform/browser/browsercontrol.h"
#include "platform/ui/qtstrings.h"

#include <QPointer>
#include <QWidget>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class FakeBrowser : public BrowserControl {
public:
    /// One find call.
    struct Find {
        std::u16string text;
        bool backward = false;
        bool matchCase = false;
        bool operator==(const Find&) const = default;
    };

    FakeBrowser() : widget_(new QWidget) {}
    ~FakeBrowser() override { delete widget_.data(); }

    QWidget* widget() override { return widget_.data(); }
    void setEvents(Events events) override { events_ = std::move(events); }
    bool isBusy() const override { return busy; }
    void stop() override {
        ++stops;
        busy = false;
    }
    int readyState() const override { return busy ? 1 : kReadyComplete; }
    void navigate(const std::u16string& address) override {
        navigations.push_back(address);
        if (onNavigate) onNavigate(address);
        if (holdLoads) {
            busy = true;
            return;
        }
        finish(address);
    }
    bool goBack() override { return ++backs, false; }
    bool goForward() override { return ++forwards, false; }
    void refresh() override { ++refreshes; }
    std::u16string locationUrl() const override { return location; }
    bool hasDocument() const override { return pages.count(location) != 0; }
    void setSilent(bool on) override { silentMode = on; }
    bool silent() const override { return silentMode; }
    SaveResult saveSource(const std::u16string& path) override {
        ++saves;
        if (saveResult != SaveResult::Saved) return saveResult;
        const auto page = pages.find(location);
        if (page == pages.end()) return SaveResult::NoDocument;
        std::ofstream out(toQString(path).toStdString(), std::ios::binary | std::ios::trunc);
        out << page->second;
        return out ? SaveResult::Saved : SaveResult::WriteFailed;
    }
    void find(const std::u16string& text, bool backward, bool matchCase) override {
        finds.push_back({text, backward, matchCase});
    }
    void print() override {
        if (printFails) throw std::runtime_error("no printer");
        ++prints;
    }

    /// Ends a load: the location becomes address and the document-complete event runs.
    /// A local path shows as its file URL, as a real control reports it.
    void finish(const std::u16string& address) {
        busy = false;
        location = address;
        if (std::u16string url; !address.empty() && address[0] == u'/' &&
                                fileUrlFromPath(url, address) == FileUrlStatus::kConverted)
            location = url;
        if (events_.documentComplete) events_.documentComplete(address);
    }
    /// What the control would ask when a page's script closes the window: whether it may.
    bool pageAsksToClose() { return events_.closeRequested && events_.closeRequested(); }
    const Events& events() const { return events_; }

    std::map<std::u16string, std::string> pages;  ///< address -> source as served
    std::vector<std::u16string> navigations;
    std::vector<Find> finds;
    std::u16string location;
    bool busy = false;
    bool holdLoads = false;  ///< navigate starts a load that stays busy until finish
    bool silentMode = false;
    SaveResult saveResult = SaveResult::Saved;
    int stops = 0, backs = 0, forwards = 0, refreshes = 0, saves = 0, prints = 0;
    bool printFails = false;
    /// Runs inside navigate, before the load completes (a test's stand-in for events arriving meanwhile).
    std::function<void(const std::u16string&)> onNavigate;  ///< print throws, as a control without a printer does

private:
    QPointer<QWidget> widget_;
    Events events_;
};
