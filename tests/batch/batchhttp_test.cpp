// batchhttp_test.cpp - tests of a batch job's HTTP downloads against loopback servers: the download rounds and
// their lines, retries, time-outs, redirects, cookies per hop, credentials by prefix, the media-type refusal of
// followed links, a stop during a round and a crawl of a small site with the referrer of each followed page. The
// job runs on a thread of its own (as its control thread does), and its clock moves on by the time each wait asks
// for, so that no test waits out a time-out.
#include "batch/batchwizardjobclass.h"

#include "batch/kxhttparrayclass.h"
#include "batch/tbatchjobthread.h"
#include "core/char16.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/httpclient.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "engine/include/zolengine_ids.h"
#include "tests/batch/batchjobtestsupport.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/loopbackserver.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using T = BatchWizTargetClass;
using J = BatchWizardJobClass;

/// Pumps the job thread's HTTP clients for real, but briefly, while its time moves on by what was asked.
class PumpClock : public BatchJobClock {
public:
    std::atomic<std::uint64_t> now{1000};
    std::vector<std::uint32_t> sleeps;
    std::function<void()> onPump;  ///< runs in every pump, on the job's thread
    std::mutex lock;

    void sleep(std::uint32_t ms) override {
        {
            std::lock_guard guard(lock);
            sleeps.push_back(ms);
        }
        now += ms;
    }
    std::uint64_t ticks() override { return now.load(); }
    void pump(std::uint32_t ms) override {
        pumpHttpClients(static_cast<int>(std::min<std::uint32_t>(ms, 20)));
        now += ms;
        if (onPump) onPump();
    }
};

std::size_t countStarting(const std::vector<std::u16string>& texts, std::u16string_view start) {
    return static_cast<std::size_t>(
        std::count_if(texts.begin(), texts.end(), [&](const std::u16string& t) { return t.rfind(start, 0) == 0; }));
}

bool anyContains(const std::vector<std::u16string>& texts, std::u16string_view part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::u16string& t) { return t.find(part) != t.npos; });
}

/// The value of the header name in a raw request head; empty when the request has none.
std::string headerValue(const std::string& request, const std::string& name) {
    const std::string start = "\r\n" + name + ": ";
    const std::size_t at = request.find(start);
    if (at == std::string::npos) return {};
    const std::size_t from = at + start.size();
    return request.substr(from, request.find("\r\n", from) - from);
}

LoopbackRoute page(std::string body, std::string type = "text/html") {
    LoopbackRoute route;
    route.headers = {"Content-Type: " + type};
    route.body = std::move(body);
    return route;
}

class BatchHttp : public BatchEngineTest {
protected:
    LoopbackServer server;
    HeadlessJobHost host;
    PumpClock clock;
    batchwizclass settings;
    std::unique_ptr<J> job;
    std::unique_ptr<FunctionThread> control;

    void SetUp() override {
        ASSERT_TRUE(server.ok());
        BatchEngineTest::SetUp();
        showEveryLevel(settings);
        settings.urlTimeout = 60;
        settings.maxHttpRequests = 10;
        job = std::make_unique<J>(host, &settings);
        job->clock = &clock;
    }
    void TearDown() override {
        job.reset();
        BatchEngineTest::TearDown();
    }
    T* addUrl(const std::string& address) {
        auto made = T::createTarget(job.get(), utf8ToUtf16(address).c_str(), nullptr,
                                    T::kCreateUrl | T::kCreateNoCompanion);
        T* target = made.get();
        job->tempTargets->addPointer(made.release());
        return target;
    }
    /// Runs work as the job's control thread, then hands its lines over and deletes its clients there.
    void onControlThread(std::function<void()> work) {
        // The job begins with the settings as the test left them.
        job->captureSettings();
        control = std::make_unique<FunctionThread>([this, work] {
            work();
            job->releaseHttpClients();
            job->flushProgressLines();
        });
        job->controlThread = control.get();
        control->Start();
        waitForEnd([&] { return control->finished(); });
    }
    /// Download rounds until none is asked for (at most rounds).
    void runRounds(int rounds) {
        onControlThread([this, rounds] {
            for (int i = 0; i < rounds; ++i) {
                job->initiateHTTPDownloads();
                job->waitForHttpDownloads();
                if (!(job->jobFlags.load() & J::kJobDownloadsLeft)) break;
            }
        });
    }
    std::vector<std::u16string> texts() const {
        std::vector<std::u16string> out;
        for (const auto& line : host.shown) out.push_back(line.text);
        return out;
    }
    std::int32_t flagsOf(std::u16string_view start) const {
        for (const auto& line : host.shown)
            if (line.text.rfind(start, 0) == 0) return line.flags;
        return -1;
    }
};

TEST_F(BatchHttp, ARoundDownloadsQueuesAndRecordsTheContentKinds) {
    server.route("/a%20b.html", page(std::string(5000, 'x')));
    server.route("/s.css", page("p{}", "text/plain"));
    server.route("/j", page("var a;", "application/x-javascript; charset=utf-8"));
    T* html = addUrl(server.url("/a b.html#part"));
    T* css = addUrl(server.url("/s.css"));
    T* script = addUrl(server.url("/j"));
    runRounds(1);

    const auto lines = texts();
    EXPECT_EQ(countStarting(lines, u"Initiating HTTP downloads for URL targets..."), 1u);
    EXPECT_EQ(countStarting(lines, u"Initiated a total of 3 URL downloads."), 1u);
    EXPECT_EQ(countStarting(lines, u"Completed request for \""), 3u);
    // The blank is sent as %20, the fragment not at all, and the line is kept as important.
    const std::u16string blank = u"Requested (with no username/password): \"" + utf8ToUtf16(server.url("/a%20b.html")) +
                                 u"\". IMPORTANT: Encoded one or more space characters as %20 (URLs cannot contain "
                                 u"spaces).";
    EXPECT_EQ(countStarting(lines, blank), 1u);
    EXPECT_TRUE((flagsOf(blank) & J::kLineImportant) != 0);
    EXPECT_FALSE((flagsOf(u"Requested (with no username/password): \"" + utf8ToUtf16(server.url("/s.css"))) &
                  J::kLineImportant));
    EXPECT_EQ(job->readyCount.load(), 3);
    EXPECT_EQ(job->downloadedBytes, 5000u + 3u + 6u);
    ASSERT_TRUE(html->request && html->request->receiveStream);
    EXPECT_EQ(html->request->receiveStream->size(), 5000u);
    EXPECT_EQ(html->flags2 & (T::kStyleSheet | T::kScript), 0u);
    EXPECT_TRUE(css->flags2 & T::kStyleSheet);
    EXPECT_TRUE(script->flags2 & T::kScript);
    EXPECT_EQ(job->httpInFlight.load(), 0);
    EXPECT_EQ(job->httpPool->extent(), 0u);  // the clients went on the job's thread
}

TEST_F(BatchHttp, TwoJobsAtOnceKeepTheirOwnRequestSlots) {
    // One job's request is still running when the other ends and deletes its clients: each deletes only its own.
    LoopbackRoute slow = page("slow");
    slow.delayMs = 400;
    server.route("/slow", slow);
    server.route("/fast", page("fast"));
    T* slowTarget = addUrl(server.url("/slow"));
    HeadlessJobHost otherHost;
    PumpClock otherClock;
    auto other = std::make_unique<J>(otherHost, &settings);
    other->clock = &otherClock;
    auto made = T::createTarget(other.get(), utf8ToUtf16(server.url("/fast")).c_str(), nullptr,
                                T::kCreateUrl | T::kCreateNoCompanion);
    T* fastTarget = made.get();
    other->tempTargets->addPointer(made.release());
    job->captureSettings();
    other->captureSettings();
    auto round = [](J& j) {
        j.initiateHTTPDownloads();
        j.waitForHttpDownloads();
        j.releaseHttpClients();
        j.flushProgressLines();
    };
    FunctionThread first([&] { round(*job); });
    FunctionThread second([&] { round(*other); });
    job->controlThread = &first;
    other->controlThread = &second;
    first.Start();
    waitForEnd([&] { return job->httpInFlight.load() > 0; });
    second.Start();
    waitForEnd([&] { return first.finished() && second.finished(); });

    for (const auto& [target, body] : {std::pair{slowTarget, std::size_t{4}}, std::pair{fastTarget, std::size_t{4}}}) {
        ASSERT_TRUE(target->request && target->request->receiveStream);
        EXPECT_EQ(target->request->receiveStream->size(), body);
    }
    EXPECT_EQ(job->readyCount.load(), 1);
    EXPECT_EQ(other->readyCount.load(), 1);
    EXPECT_EQ(job->httpPool->extent(), 0u);
    EXPECT_EQ(other->httpPool->extent(), 0u);
}

TEST_F(BatchHttp, OneSlotMakesTheSecondRequestWaitWithOneLimitLine) {
    settings.maxHttpRequests = 1;
    server.route("/1", page("one"));
    server.route("/2", page("two"));
    addUrl(server.url("/1"));
    addUrl(server.url("/2"));
    runRounds(1);
    const auto lines = texts();
    EXPECT_EQ(countStarting(lines, u"Maximum concurrent HTTP request limit reached (1). Waiting for one or more "
                                   u"previous requests to complete..."),
              1u);
    EXPECT_EQ(job->readyCount.load(), 2);
}

TEST_F(BatchHttp, AServerErrorIsRetriedInLaterRoundsWithGrowingWaits) {
    LoopbackRoute failing;
    failing.status = 500;
    failing.reason = "Internal Server Error";
    server.route("/flaky", failing);
    LoopbackRoute missing;
    missing.status = 404;
    missing.reason = "Not Found";
    server.route("/gone", missing);
    T* flaky = addUrl(server.url("/flaky"));
    T* gone = addUrl(server.url("/gone"));
    runRounds(5);

    const auto lines = texts();
    EXPECT_EQ(countStarting(lines, u"Requested (Try #2)"), 1u);
    EXPECT_EQ(countStarting(lines, u"Requested (Try #3)"), 1u);
    const std::u16string failure = u"An error occurred for the request \"" + utf8ToUtf16(server.url("/flaky")) + u"\".";
    EXPECT_EQ(countStarting(lines, failure + u" Failed Count: 1, Error: 0, Status: 500, Reason: Internal Server "
                                             u"Error. Will retry up to 3 times."),
              1u);
    EXPECT_EQ(countStarting(lines, failure + u" Failed Count: 3, Error: 0, Status: 500, Reason: Internal Server "
                                             u"Error. This target will not be processed (tried 3 times)."),
              1u);
    EXPECT_EQ(countStarting(lines, u"An error occurred for the request \"" + utf8ToUtf16(server.url("/gone")) +
                                       u"\". Failed Count: 1, Error: 0, Status: 404, Reason: Not Found. This target "
                                       u"will not be processed (tried 1 time)."),
              1u);
    EXPECT_EQ(flaky->httpTries, 3);
    EXPECT_FALSE(flaky->flags & T::kProcess);
    EXPECT_TRUE(flaky->flags2 & T::kProcessingFailed);
    EXPECT_TRUE(gone->flags2 & T::kProcessingFailed);
    // 1 s before the second try, 2 s before the third (on the job's clock).
    EXPECT_NE(std::find(clock.sleeps.begin(), clock.sleeps.end(), 1000u), clock.sleeps.end());
    EXPECT_NE(std::find(clock.sleeps.begin(), clock.sleeps.end(), 2000u), clock.sleeps.end());
    EXPECT_EQ(job->readyCount.load(), 0);
}

TEST_F(BatchHttp, ASecondTryThatWorksQueuesTheTarget) {
    LoopbackRoute failing;
    failing.status = 500;
    failing.reason = "Internal Server Error";
    server.route("/later", failing);
    T* target = addUrl(server.url("/later"));
    onControlThread([&] {
        job->initiateHTTPDownloads();
        job->waitForHttpDownloads();
        EXPECT_TRUE(job->jobFlags.load() & J::kJobDownloadsLeft);
        server.route("/later", page("<p>fine</p>"));
        job->initiateHTTPDownloads();
        job->waitForHttpDownloads();
    });
    EXPECT_FALSE(job->jobFlags.load() & J::kJobDownloadsLeft);
    EXPECT_EQ(target->httpTries, 1);
    EXPECT_EQ(job->readyCount.load(), 1);
}

TEST_F(BatchHttp, AServerThatNeverAnswersTimesOutAndIsRetried) {
    settings.urlTimeout = 1;
    addBadServerRoutes(server);
    T* target = addUrl(server.url("/silent"));
    onControlThread([&] {
        job->initiateHTTPDownloads();
        job->waitForHttpDownloads();
    });
    const auto lines = texts();
    const std::u16string start = u"A timeout occurred (in ";
    ASSERT_EQ(countStarting(lines, start), 1u);
    const auto line = *std::find_if(lines.begin(), lines.end(), [&](auto& t) { return t.rfind(start, 0) == 0; });
    // The run time with one decimal and an "s"; the abort reason names the time-out.
    EXPECT_NE(line.find(u"s) for the request \"" + utf8ToUtf16(server.url("/silent")) + u"\". Failed Count: 1, "
                        u"Error: 3, Status: 0, Reason: Connection aborted due to timeout. Will retry up to 3 "
                        u"times."),
              std::u16string::npos)
        << utf16ToUtf8(line);
    EXPECT_EQ(line[start.size() + 1], u'.');
    EXPECT_TRUE(job->jobFlags.load() & J::kJobDownloadsLeft);
    EXPECT_FALSE(target->flags & T::kDownloadStarted);
}

TEST_F(BatchHttp, RedirectsAreLoggedAndALoopGivesTheTargetUp) {
    LoopbackRoute moved;
    moved.status = 302;
    moved.reason = "Found";
    moved.location = "/final";
    server.route("/moved", moved);
    server.route("/final", page("<p>here</p>"));
    addBadServerRoutes(server);
    T* target = addUrl(server.url("/moved"));
    T* looping = addUrl(server.url("/loop"));
    runRounds(3);

    const auto lines = texts();
    const std::u16string redirect = u"The request for \"" + utf8ToUtf16(server.url("/moved")) +
                                    u"\" was redirected to \"" + utf8ToUtf16(server.url("/final")) + u"\".";
    EXPECT_EQ(countStarting(lines, redirect), 1u);
    EXPECT_EQ(flagsOf(redirect) & ~0x200, J::kLinePlain | J::kLineImportant | J::kLineWarning);
    EXPECT_TRUE(target->flags & T::kWasRedirected);
    EXPECT_EQ(job->readyCount.load(), 1);
    // The loop: a line per redirect (the later ones name the previous redirect), then one failure.
    EXPECT_GE(countStarting(lines, u"The request for \"" + utf8ToUtf16(server.url("/loop")) +
                                       u"\" (a previous redirect) was redirected to "),
              1u);
    EXPECT_EQ(countStarting(lines, u"An error occurred for the request \"" + utf8ToUtf16(server.url("/loop"))), 1u);
    EXPECT_TRUE(anyContains(lines, u"This target will not be processed (tried 1 time)."));
    EXPECT_TRUE(looping->flags2 & T::kProcessingFailed);
}

TEST_F(BatchHttp, EachRedirectHopSendsAndStoresItsOwnCookies) {
    LoopbackRoute first;
    first.status = 302;
    first.reason = "Found";
    first.location = "/hop/two";
    first.cookies = {"hopone=1; Path=/hop/one"};
    server.route("/hop/one", first);
    LoopbackRoute second = page("<p>two</p>");
    second.cookies = {"hoptwo=2; Path=/"};
    server.route("/hop/two", second);
    server.route("/hop/three", page("<p>three</p>"));
    addUrl(server.url("/hop/one"));
    runRounds(1);
    addUrl(server.url("/hop/three"));
    runRounds(1);

    std::string toTwo, toThree;
    for (const std::string& request : server.requests()) {
        if (request.rfind("GET /hop/two ", 0) == 0) toTwo = request;
        if (request.rfind("GET /hop/three ", 0) == 0) toThree = request;
    }
    ASSERT_FALSE(toTwo.empty());
    ASSERT_FALSE(toThree.empty());
    EXPECT_EQ(toTwo.find("hopone=1"), std::string::npos);  // the first hop's cookie is not for this path
    EXPECT_NE(toThree.find("hoptwo=2"), std::string::npos);  // stored for the hop that set it
    EXPECT_EQ(toThree.find("hopone=1"), std::string::npos);
}

TEST_F(BatchHttp, HostileCookiesAndHeadersEndInLinesNotInTrouble) {
    addBadServerRoutes(server);
    for (const char* path : {"/huge-cookie", "/foreign-cookie", "/long-header", "/cut"}) addUrl(server.url(path));
    settings.maxHttpRequests = 2;
    runRounds(5);
    EXPECT_EQ(job->httpInFlight.load(), 0);
    // The two cookie pages arrive; the page with an overlong header line and the one cut short fail.
    EXPECT_EQ(job->readyCount.load(), 2);
    const auto lines = texts();
    EXPECT_GE(countStarting(lines, u"An error occurred for the request"), 2u);
}

TEST_F(BatchHttp, CredentialsGoOnlyBelowTheirPrefixAndPasswordsAreMasked) {
    server.route("/sec/a.html", page("a"));
    server.route("/sec/b.html", page("b"));
    server.route("/pub/c.html", page("c"));
    T* owner = addUrl(server.url("/sec/a.html"));
    addUrl(server.url("/sec/b.html"));
    addUrl(server.url("/pub/c.html"));
    job->addAuthStore(StrStoreW(u"user"), StrStoreW(u"secret"), *owner);
    // An address with its own user information: the password never reaches the log.
    const std::string withInfo = "http://name:hidden@127.0.0.1:" + std::to_string(server.port()) + "/pub/c.html";
    addUrl(withInfo);
    runRounds(1);

    int authorized = 0;
    for (const std::string& request : server.requests()) {
        const bool sent = request.find("Authorization: Basic dXNlcjpzZWNyZXQ=") != std::string::npos;
        if (request.rfind("GET /sec/", 0) == 0) {
            EXPECT_TRUE(sent) << request;
        }
        if (request.rfind("GET /pub/", 0) == 0 && sent) ++authorized;
    }
    EXPECT_EQ(authorized, 0);
    const auto lines = texts();
    EXPECT_EQ(countStarting(lines, u"Requested (with username \"user\")"), 2u);
    EXPECT_FALSE(anyContains(lines, u"hidden"));
    EXPECT_TRUE(anyContains(lines, u"http://name:***@127.0.0.1:"));
}

TEST_F(BatchHttp, AFollowedLinkOfAnUnwantedMediaTypeIsRefusedSilently) {
    settings.followMimeTypes.setString(u"text/html,application/xhtml+xml");
    server.route("/img/", page(std::string(200000, 'p'), "image/png"));
    server.route("/doc/", page("<p>x</p>", "text/html; charset=utf-8"));
    T* image = addUrl(server.url("/img/"));
    T* document = addUrl(server.url("/doc/"));
    image->flags2 |= T::kCheckMediaType;
    document->flags2 |= T::kCheckMediaType;
    runRounds(1);

    const auto lines = texts();
    EXPECT_EQ(countStarting(lines, u"Cannot follow Internet media type (MIME type) \"image/png\" so aborting request "
                                   u"for \"" + utf8ToUtf16(server.url("/img/")) + u"\"."),
              1u);
    EXPECT_FALSE(anyContains(lines, u"An error occurred"));
    EXPECT_TRUE(image->flags2 & T::kGivenUpForMediaType);
    EXPECT_TRUE(image->flags & T::kPassDone);
    EXPECT_EQ(image->request, nullptr);
    EXPECT_EQ(job->mediaRefusedCount.load(), 1u);
    EXPECT_TRUE(document->flags2 & T::kMediaTypeAccepted);
    EXPECT_EQ(job->readyCount.load(), 1);
    EXPECT_EQ(job->httpInFlight.load(), 0);
}

TEST_F(BatchHttp, AStopDuringARoundEndsItAndAbortsWhatRuns) {
    settings.maxHttpRequests = 2;
    addBadServerRoutes(server);
    for (int i = 0; i < 5; ++i) addUrl(server.url("/silent"));
    // The stop comes while the round waits for a free slot.
    clock.onPump = [this] {
        if (job->httpInFlight.load() >= 2) host.processing.fetch_or(J::kProcessingAbort);
    };
    onControlThread([&] {
        job->initiateHTTPDownloads();
        job->waitForHttpDownloads();  // aborts what runs instead of waiting out the URL timeout
    });
    EXPECT_EQ(job->httpInFlight.load(), 0);
    const auto lines = texts();
    EXPECT_EQ(countStarting(lines, u"A timeout occurred"), 0u);
    EXPECT_EQ(countStarting(lines, u"Requested"), 2u);
    EXPECT_EQ(countStarting(lines, u"An error occurred for the request"), 2u);
    EXPECT_TRUE(anyContains(lines, u"Reason: Connection aborted on request."));
}

TEST_F(BatchHttp, BodiesStillArrivingCountInTheBackPressure) {
    // A request in flight that holds 26,000,000 bytes so far, and nothing in the queue.
    std::vector<std::uint8_t> body(26000000, 'b');
    auto made = std::make_unique<KXHttpArrayClass>();
    made->state &= ~KXHttpArrayClass::kNotStarted;
    made->receiveStream = std::make_unique<MemoryStream>(body);
    KXHttpArrayClass* slot = made.get();
    job->httpPool->addPointer(made.release());
    FunctionThread work;  // never started: it only stands for a running work thread
    job->workThread = &work;
    job->httpInFlight = 1;
    job->controlThread = &work;
    // The request ends while the job waits.
    clock.onPump = [&] {
        slot->markFinished();
        job->httpInFlight = 0;
    };
    job->takeBreakIfQueueFull();
    job->flushProgressLines();
    EXPECT_EQ(countStarting(texts(), u"Taking a break because over 25,000,000 bytes (26000000) to work on in the job "
                                     u"queue."),
              1u);
    EXPECT_NE(std::find(clock.sleeps.begin(), clock.sleeps.end(), 500u), clock.sleeps.end());
    job->workThread = nullptr;
    job->controlThread = nullptr;
}

TEST_F(BatchHttp, ARoundStopsStartingAtTheByteLimit) {
    server.route("/big", page(std::string(3000, 'b')));
    for (int i = 0; i < 3; ++i) addUrl(server.url("/big"));
    job->downloadByteLimit = 2000;
    settings.maxHttpRequests = 1;  // each request completes before the next starts
    runRounds(1);
    auto lines = texts();
    EXPECT_EQ(countStarting(lines, u"Download limit of 2000 bytes reached. Remaining HTTP downloads will be "
                                   u"completed later."),
              1u);
    EXPECT_TRUE(job->jobFlags.load() & J::kJobDownloadsLeft);
    EXPECT_EQ(job->readyCount.load(), 2);  // the second had started before the first brought its bytes
}

// ---- a whole run over URL targets ----

class BatchHttpRun : public BatchRunTest {
protected:
    BatchHttpRun() : BatchRunTest("zolbatchhttprun") {}
    LoopbackServer server;
    HeadlessJobHost host;
    PumpClock clock;

    void SetUp() override {
        BatchRunTest::SetUp();
        ASSERT_TRUE(server.ok());
    }
    T* addUrl(const std::string& address) {
        T* added = nullptr;
        EXPECT_EQ(addTargetToList(nullptr, state().batchTargets.get(), utf8ToUtf16(address).c_str(),
                                  T::kCreateUrl | kAddNoRow, &added),
                  kAddAdded);
        return added;
    }
};

TEST_F(BatchHttpRun, URLTargetsAreFetchedCheckedAndTheirClientsGoWithTheControlThread) {
    server.route("/good.html",
                 page("<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body><p>x</p></body></html>\n"));
    server.route("/bad.html", page("<html><body><p><b>x</p><blink>y</body></html>\n"));
    LoopbackRoute failing;
    failing.status = 500;
    failing.reason = "Internal Server Error";
    server.route("/down.html", failing);
    T* good = addUrl(server.url("/good.html"));
    T* bad = addUrl(server.url("/bad.html"));
    T* down = addUrl(server.url("/down.html"));

    runWholeJob(host, clock);
    const std::vector<std::u16string> lines = shownTexts(host);
    EXPECT_EQ(countStarting(lines, u"Validating: "), 2u);
    EXPECT_EQ(countStarting(lines, u"Requested (Try #3)"), 1u);
    EXPECT_TRUE(anyContains(lines, u"This target will not be processed (tried 3 times)."));
    EXPECT_EQ(countStarting(lines, u"Processing complete."), 1u);
    EXPECT_EQ(good->errors, 0);
    EXPECT_GT(bad->errors + bad->warnings, 0);
    EXPECT_EQ(down->errors, -1);
}

TEST_F(BatchHttpRun, AResponseLargerThanACheckedPageMayBeFailsItsTargetAndTheRunGoesOn) {
    // 40 MiB announced, and a body that never ends: both pass the 32 MiB a checked page may have.
    server.route("/big.html", page(std::string(40u * 1024u * 1024u, 'b')));
    LoopbackRoute endless;
    endless.headers = {"Content-Type: text/html"};
    endless.endlessBody = true;
    server.route("/endless.html", endless);
    server.route("/good.html",
                 page("<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body><p>x</p></body></html>\n"));
    T* big = addUrl(server.url("/big.html"));
    T* endlessTarget = addUrl(server.url("/endless.html"));
    T* good = addUrl(server.url("/good.html"));
    // The job's clock moves on by every pump while the body arrives: no request may time out on it.
    prg->batchSettings->urlTimeout = 1000000;

    runWholeJob(host, clock);
    const std::vector<std::u16string> lines = shownTexts(host);
    for (const char* path : {"/big.html", "/endless.html"}) {
        SCOPED_TRACE(path);
        const std::u16string failure = u"An error occurred for the request \"" + utf8ToUtf16(server.url(path)) + u"\".";
        EXPECT_EQ(countStarting(lines, failure), 1u);
        const auto line = std::find_if(lines.begin(), lines.end(), [&](auto& t) { return t.starts_with(failure); });
        ASSERT_NE(line, lines.end());
        EXPECT_NE(line->find(u"Reason: Response too large. This target will not be processed (tried 1 time)."),
                  std::u16string::npos)
            << utf16ToUtf8(*line);
    }
    EXPECT_EQ(big->errors, -1);  // never checked
    EXPECT_EQ(endlessTarget->errors, -1);
    EXPECT_EQ(countStarting(lines, u"Validating: "), 1u);
    EXPECT_EQ(good->errors, 0);
    EXPECT_EQ(countStarting(lines, u"Processing complete."), 1u);
}

TEST_F(BatchHttpRun, ACrawlFetchesEachPageOnceWithinTheDepthAndNoLocalFileOrOtherSite) {
    // Three links per page, two levels below the root: 13 pages. Every page also links the root (once with a
    // fragment), a page of another site and a file of this computer; the pages one level too deep are served
    // but must not be asked for.
    LoopbackServer other;
    ASSERT_TRUE(other.ok());
    other.route("/elsewhere.html", page("<p>elsewhere</p>"));
    const fs::path local = folder.file("local.html");
    std::ofstream(local) << "<p>local</p>\n";
    const std::string localLink = "file://" + local.string();
    const std::string otherLink = other.url("/elsewhere.html");

    struct Page {
        std::string path;
        int level;
        std::string parent;  ///< the page that links it first; empty for the listed root
    };
    std::vector<Page> pages{{"/index.html", 0, ""}};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].level == 3) continue;
        std::string body = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body>\n";
        const std::string stem = pages[i].level == 0 ? "/c" : pages[i].path.substr(0, pages[i].path.size() - 5);
        for (int child = 0; child < 3; ++child) {
            const std::string path = stem + std::to_string(child) + ".html";
            pages.push_back({path, pages[i].level + 1, pages[i].path});
            body += "<p><a href=\"" + path.substr(1) + "\">x</a></p>\n";
        }
        body += "<p><a href=\"index.html\">r</a> <a href=\"/index.html#top\">t</a></p>\n";
        body += "<p><a href=\"" + otherLink + "\">o</a> <a href=\"" + localLink + "\">l</a></p>\n</body></html>\n";
        server.route(pages[i].path, page(body));
    }
    for (const Page& p : pages) {
        if (p.level == 3) server.route(p.path, page("<p>too deep</p>"));
    }
    ASSERT_EQ(pages.size(), 1u + 3u + 9u + 27u);

    T* root = addUrl(server.url("/index.html"));
    ASSERT_NE(root, nullptr);
    root->changeFlag(T::kFollowLinks, true, 1);  // as the target's options do: limited to its own site
    root->depthLimit = 2;
    // The job's clock moves on by every pump while pages are checked: no request may time out on it.
    prg->batchSettings->urlTimeout = 1000000;
    runWholeJob(host, clock);

    const std::vector<std::u16string> lines = shownTexts(host);
    const auto requests = server.requests();
    for (const Page& p : pages) {
        SCOPED_TRACE(p.path);
        const std::size_t expected = p.level <= 2 ? 1u : 0u;
        const auto forPage = [&](const std::string& r) { return r.rfind("GET " + p.path + " ", 0) == 0; };
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), forPage)), expected);
        // A followed page's request names the page its link was found on; the listed root's names none.
        const auto request = std::find_if(requests.begin(), requests.end(), forPage);
        if (request != requests.end()) {
            EXPECT_EQ(headerValue(*request, "Referer"), p.parent.empty() ? "" : server.url(p.parent));
        }
        EXPECT_EQ(std::count(lines.begin(), lines.end(), u"Validating: \"" + utf8ToUtf16(server.url(p.path)) + u"\"..."),
                  static_cast<std::ptrdiff_t>(expected));
    }
    EXPECT_EQ(requests.size(), 13u);
    EXPECT_TRUE(other.requests().empty());
    EXPECT_EQ(countStarting(lines, u"Validating: "), 13u);
    EXPECT_FALSE(anyContains(lines, utf8ToUtf16(local.string())));
    EXPECT_FALSE(anyContains(lines, u"An error occurred"));
    EXPECT_TRUE(anyContains(lines, u"Follow links depth limit reached. Not following any links in this target."));
    EXPECT_EQ(countStarting(lines, u"Processing complete."), 1u);
}

}  // namespace
