// The task manager with a fake web: every kind ends once, on the manager's
// thread; Close() drops what is queued and delivers nothing more; the pool
// bound holds; inputs are the caller's at the time of AddTask; a worker's
// exception is an error. These tests also run under ThreadSanitizer
// (scripts/tsan.sh).

#include "common/errors.h"
#include "common/qstring_printer.h"
#include "common/text_file.h"
#include "fake_http_client.h"
#include "sync/task_kinds.h"
#include "sync/task_manager.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

using namespace velmar;
using namespace Qt::StringLiterals;
using test::waitFor;

namespace {

// Every manager gets this base address, but fakeWiki routes on the URL path alone, so the host
// part is never checked.
const QString kServer = u"http://wiki.test"_s;

// Escapes the ampersand first, so the entities added for the other characters are not escaped
// again. It leaves '>' unchanged, which XML text and attribute values allow.
QString xmlEscaped(QString s) { return s.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'"', u"&quot;"_s); }

// Served for every /images/ path, then compared byte for byte with what set downloads and tree
// saves leave on disk.
const QByteArray kSetFile = "<?xml version=\"1.0\"?><zvsearch><item name=\"Из набора\" shlokaid=\"0\"/></zvsearch>";
// Body of /listxml.php. Both list kinds must hand it back unchanged in cont as decoded UTF-8 text.
const QString kList = u"<!-- begin file --><!-- begin xmlname -->a.xml<!-- end xmlname --><!-- end file -->"_s;

// A wiki of the test's own: every page exists, by Editor, with the text
// "Текст <title>"; at most 50 titles a query, as the real one; the set list
// and set files of the bookmark sets.
std::shared_ptr<test::FakeWeb> fakeWiki() {
    // The web is shared by pointer so that clients made on any worker write to one request log.
    auto web = std::make_shared<test::FakeWeb>();
    // The handler sees only the URL and captures nothing. Clients on several workers can call it
    // at the same time without sharing any state of its own.
    web->handler = [](const QString& url) {
        const QUrl u(url);
        const QUrlQuery q(u);
        // Routing is by path, checked in order: set list, set files, and then a 404 for anything
        // that is not the API.
        if (u.path() == u"/listxml.php"_s) return test::answer(200, kList.toUtf8(), u"text/html; charset=utf-8"_s);
        if (u.path().startsWith(u"/images/"_s)) return test::answer(200, kSetFile, u"application/xml"_s);
        if (u.path() != u"/api.php"_s) return test::answer(404, "no such page");
        // Titles arrive joined by '|'. FullyDecoded turns percent-encoded text back into
        // characters, so each title can be echoed in the answer.
        const QStringList titles = q.queryItemValue(u"titles"_s, QUrl::FullyDecoded).split(u'|');
        if (q.queryItemValue(u"prop"_s) == u"imageinfo"_s) {
            // The image query names one file as 'Prefix:name'. section(':', 1) keeps the part
            // after the first colon, so 'Prefix:a.xml' yields '/images/1/12/a.xml', which the
            // branch above then serves.
            const QString name = titles.value(0).section(u':', 1);
            return test::answer(200, (u"<api><query><pages><page><imageinfo><ii url=\"/images/1/12/"_s + name +
                                      u"\"/></imageinfo></page></pages></query></api>"_s)
                                         .toUtf8(),
                                u"text/xml"_s);
        }
        // This mirrors the real API's limit. A query with 51 or more titles gets an error element
        // instead of pages, so a caller that does not split its titles fails.
        if (titles.size() > 50) return test::answer(200, "<api><error code=\"toomanyvalues\"/></api>", u"text/xml"_s);
        // Text is sent only when rvprop names content. Otherwise each rev element is self-closing
        // and has only the author and timestamp.
        const bool content = q.queryItemValue(u"rvprop"_s, QUrl::FullyDecoded).contains(u"content"_s);
        QString xml = u"<api><query><pages>"_s;
        // Page ids restart at 1 in every answer, so two batches of one task carry repeating ids.
        int id = 0;
        for (const QString& t : titles) {
            xml += u"<page pageid=\"%1\" ns=\"0\" title=\"%2\"><revisions><rev user=\"Editor\" timestamp=\"2013-01-01T12:00:00Z\""_s
                       .arg(++id)
                       .arg(xmlEscaped(t));
            // A downloaded page's text is the fixed word followed by its title, so each case can
            // predict the exact content once it is unescaped.
            xml += content ? u">Текст "_s + xmlEscaped(t) + u"</rev>"_s : u"/>"_s;
            xml += u"</revisions></page>"_s;
        }
        xml += u"</pages></query></api>"_s;
        return test::answer(200, xml.toUtf8(), u"text/xml"_s);
    };
    return web;
}

// Each call of the factory makes a new client over the same FakeWeb, so requestsTo sees the
// requests of every worker in one log.
TTaskContext::TClientFactory clientsOf(const std::shared_ptr<test::FakeWeb>& web) {
    return [web] { return std::make_unique<test::FakeHttpClient>(web); };
}

// Counts the logged URLs that contain part. It reads under the web's own lock, because a worker
// may still be appending.
int requestsTo(test::FakeWeb& web, const QString& part) {
    std::lock_guard guard(web.lock);
    int n = 0;
    // A bool adds as 0 or 1, so n is the number of matching requests.
    for (const QString& r : web.requests) n += r.contains(part);
    return n;
}

// A gate the works of a test wait at until it opens.
class Gate {
public:
    // Blocks the calling worker until open(). While blocked it counts as waiting, and m_peak keeps
    // the most ever waiting at once, which the pool test reads as how many ran together.
    void pass() {
        std::unique_lock lock(m_lock);
        ++m_waiting;
        m_peak = std::max(m_peak, m_waiting);
        m_changed.notify_all();
        // The predicate guards against spurious wake-ups. Once open stays open, so any later
        // pass() returns at once.
        m_changed.wait(lock, [this] { return m_open; });
        --m_waiting;
    }
    // There is no way to close the gate again, so one Gate serves one test.
    void open() {
        std::lock_guard guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    int waiting() {
        std::lock_guard guard(m_lock);
        return m_waiting;
    }
    int peak() {
        std::lock_guard guard(m_lock);
        return m_peak;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_waiting = 0;
    int m_peak = 0;
    bool m_open = false;
};

// Each test gets a fresh temporary directory, removed with the fixture, and a fresh fake wiki
// whose request log starts empty.
class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Called before any manager is built; the thread checks later compare callback threads
        // with coreApp().thread().
        test::coreApp();
        ASSERT_TRUE(dir.isValid());
    }
    // The returned path ends in '/' because cases join file names straight onto it, as in temp +
    // "old.html". mkpath makes sure the folder exists first.
    QString folder(const QString& name) {
        const QString path = dir.filePath(name) + u'/';
        QDir().mkpath(path);
        return path;
    }
    QTemporaryDir dir;
    std::shared_ptr<test::FakeWeb> web = fakeWiki();
};

TEST_F(TaskManagerTest, EveryKindEndsOnceOnTheManagersThread) {
    const QString temp = folder(u"temp"_s), selfdata = folder(u"selfdata"_s);
    // An old page file for the clean-up, and a fresh one it keeps.
    const QString oldPage = temp + u"old.html"_s, newPage = temp + u"new.html"_s;
    // Both files are written together and so have the same age. Only the case's own work tells
    // them apart.
    for (const QString& f : {oldPage, newPage}) writeFileAtomically(f, "<html/>");
    const QDateTime now = QDateTime::currentDateTime();

    // Each case pairs a task to queue with a check that runs later on the record the manager
    // handed back.
    struct Case {
        const char* label;
        TTaskInfoItem task;
        std::function<void(const TTaskInfoItem&)> check;
    };
    std::vector<Case> cases;
    auto add = [&](const char* label, TTaskType kind, std::function<void(TTaskInfoItem&)> fill,
                   std::function<void(const TTaskInfoItem&)> check) {
        TTaskInfoItem t;
        t.actid = kind;
        // Tags follow the order of push_back starting at 1, so the third case added gets 3. The
        // maps below are keyed by this tag.
        t.sid = int(cases.size()) + 1;  // the case's tag
        // fill runs before the push, so the vector stores the task already filled. The done
        // callback is set later on that stored copy.
        fill(t);
        cases.push_back({label, t, std::move(check)});
    };
    add("0: a download brings the text", TTaskType::TT_LOAD_ARTICLE,
        [](TTaskInfoItem& t) { t.titles = {u"Шлока 1"_s}; },
        [](const TTaskInfoItem& t) {
            ASSERT_FALSE(t.errors) << t.problem.toStdString();
            const TWikiApiPage* p = t.pages.FindPageByTitle(u"Шлока 1"_s);
            ASSERT_TRUE(p && p->GetNewestRevision());
            EXPECT_EQ(p->GetNewestRevision()->content, u"Текст Шлока 1"_s);
        });
    add("2: a check brings dates and authors only", TTaskType::TT_CHECK_ARTICLE,
        [](TTaskInfoItem& t) { t.titles = {u"Шлока 2"_s}; },
        [](const TTaskInfoItem& t) {
            ASSERT_FALSE(t.errors) << t.problem.toStdString();
            const TWikiApiPage* p = t.pages.FindPageByTitle(u"Шлока 2"_s);
            ASSERT_TRUE(p && p->GetNewestRevision());
            EXPECT_EQ(p->GetNewestRevision()->user, u"Editor"_s);
            // Empty content shows that the check kind did not ask for text, since the fake sends
            // text only when rvprop names content.
            EXPECT_TRUE(p->GetNewestRevision()->content.isEmpty());
        });
    // The fake wiki has no login. This kind must still end exactly once, with errors set and a
    // problem text.
    add("4: page creation without a session is an error", TTaskType::TT_SAVE_ARTICLE_2,
        [](TTaskInfoItem& t) {
            t.titl = u"Новая"_s;
            t.cont = u"текст"_s;
        },
        [](const TTaskInfoItem& t) {
            EXPECT_TRUE(t.errors);
            EXPECT_FALSE(t.problem.isEmpty());
        });
    add("6: the selected sets into selfdata/", TTaskType::TT_LOAD_BOOKMARKS,
        [&](TTaskInfoItem& t) {
            t.bookid = -1;
            // '../b.xml' must be refused rather than fetched. It must appear in failures, and no
            // b.xml may appear in the temporary root, which is selfdata's parent.
            t.names = {u"a.xml"_s, u"../b.xml"_s};
            t.folder = selfdata;
        },
        [&](const TTaskInfoItem& t) {
            EXPECT_EQ(t.fetched, QStringList{u"a.xml"_s});
            ASSERT_EQ(t.failures.size(), 1);
            EXPECT_TRUE(t.failures[0].startsWith(u"../b.xml: "_s));
            EXPECT_TRUE(t.errors) << "a set that failed is an error";
            EXPECT_EQ(readFileBytes(selfdata + u"a.xml"_s), kSetFile);
            EXPECT_FALSE(QFile::exists(dir.filePath(u"b.xml"_s)));
        });
    add("6: one set by name", TTaskType::TT_LOAD_BOOKMARKS,
        [&](TTaskInfoItem& t) {
            // A single set is named in cont. nodeUid rides along and must come back unchanged: 17
            // in, 17 out.
            t.cont = u"c.xml"_s;
            t.nodeUid = 17;
            t.folder = selfdata;
        },
        [&](const TTaskInfoItem& t) {
            EXPECT_FALSE(t.errors) << t.problem.toStdString();
            EXPECT_EQ(t.fetched, QStringList{u"c.xml"_s});
            EXPECT_EQ(t.nodeUid, 17);
        });
    // Both list kinds share one check, so the loop adds two cases with different tags.
    for (TTaskType kind : {TTaskType::TT_LOAD_BOOKMARKLIST, TTaskType::TT_CHECK_BOOKMARKLIST})
        add("7, 10: the list of sets", kind, [](TTaskInfoItem&) {},
            [](const TTaskInfoItem& t) {
                EXPECT_FALSE(t.errors) << t.problem.toStdString();
                EXPECT_EQ(t.cont, kList);
            });
    add("9: old pages cleared", TTaskType::TT_CLEAR_TEMP,
        [&](TTaskInfoItem& t) {
            t.folder = temp;
            // when is set ten days ahead. TT_CLEAR_TEMP has no work of its own (the next test
            // refuses it bare), so this task is accepted only because it carries a work.
            t.when = now.addDays(10);
            t.work = [&](TTaskInfoItem& x, TTaskContext&) {
                // Only the old file counts as old here: the work gets the task's copy of folder.
                QFile::remove(x.folder + u"old.html"_s);
            };
        },
        [&](const TTaskInfoItem& t) {
            EXPECT_FALSE(t.errors);
            EXPECT_FALSE(QFile::exists(oldPage));
            EXPECT_TRUE(QFile::exists(newPage));
        });
    // TT_NONE alone is refused. treeSave is what makes this case and the next two accepted and
    // run.
    add("a tree save as a backup copy", TTaskType::TT_NONE,
        [&](TTaskInfoItem& t) {
            t.treeSave = true;
            t.bytes = kSetFile;
            t.folder = temp;
            t.when = QDateTime(QDate(2026, 12, 10), QTime(14, 30, 15));
        },
        [&](const TTaskInfoItem& t) {
            ASSERT_FALSE(t.errors) << t.problem.toStdString();
            // The file name is 'zvsearch_' followed by when, formatted as day#month#year
            // hour##minute##second, and it is written inside folder.
            EXPECT_EQ(t.cont, temp + u"zvsearch_10#12#2026 14##30##15.xml"_s);
            EXPECT_EQ(readFileBytes(t.cont), kSetFile);
        });
    add("a tree save to a file", TTaskType::TT_NONE,
        [&](TTaskInfoItem& t) {
            t.treeSave = true;
            t.bytes = kSetFile;
            t.fname = selfdata + u"zvsearch.xml"_s;
        },
        [&](const TTaskInfoItem& t) {
            ASSERT_FALSE(t.errors) << t.problem.toStdString();
            EXPECT_EQ(readFileBytes(selfdata + u"zvsearch.xml"_s), kSetFile);
        });
    add("a tree save that cannot be written", TTaskType::TT_NONE,
        [&](TTaskInfoItem& t) {
            t.treeSave = true;
            t.bytes = kSetFile;
            // This folder was never created, so the write must fail and be reported with errors
            // set and a problem text.
            t.folder = dir.filePath(u"no/such/folder/"_s);
        },
        [&](const TTaskInfoItem& t) {
            EXPECT_TRUE(t.errors);
            EXPECT_FALSE(t.problem.isEmpty());
        });

    // Uses the default pool size; the bound itself is checked in the test below.
    TTaskManager manager(kServer, clientsOf(web));
    // Counts are kept per tag, so a notice delivered twice shows as 2 instead of passing unseen.
    std::map<int, int> started, ended, done;
    std::map<int, TTaskInfoItem> results;
    // Becomes true if any callback runs off the main thread, and |= keeps it true.
    bool elsewhere = false;
    int peakCount = 0;
    manager.OnStart = [&](const TTaskInfoItem& t) {
        elsewhere |= QThread::currentThread() != test::coreApp().thread();
        ++started[t.sid];
        // ProcessCount1 is sampled inside OnStart; the check below requires it to read at least 1
        // at some start.
        peakCount = std::max(peakCount, manager.ProcessCount1());
    };
    manager.OnTermination = [&](TTaskInfoItem& t) {
        elsewhere |= QThread::currentThread() != test::coreApp().thread();
        ++ended[t.sid];
        // Stored by value, so the checks can run after every task has ended.
        results[t.sid] = t;
    };
    for (Case& c : cases) {
        // Set on the stored case's task, so the copy passed to AddTask carries it.
        c.task.done = [&](TTaskInfoItem& t) {
            elsewhere |= QThread::currentThread() != test::coreApp().thread();
            ++done[t.sid];
        };
        // AddTask returns false for a task it will not queue.
        ASSERT_TRUE(manager.AddTask(c.task)) << c.label;
    }
    // Results come back through this thread's event loop, which has not run yet, so every case
    // still counts as pending even if a worker has finished.
    EXPECT_EQ(manager.Pending(), int(cases.size()));
    // done.size() counts distinct tags, so this waits until every case has ended at least once.
    ASSERT_TRUE(waitFor([&] { return done.size() == cases.size(); }));
    // A condition that is never true just spins the event loop for 100 ms, so a late duplicate
    // would arrive before the counts are read.
    waitFor([] { return false; }, 100);  // nothing comes twice
    EXPECT_FALSE(elsewhere) << "every notice on the manager's thread";
    EXPECT_EQ(manager.ProcessCount1(), 0) << "the tree saves included";
    EXPECT_EQ(manager.Pending(), 0);
    EXPECT_GE(peakCount, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int tag = c.task.sid;
        EXPECT_EQ(started[tag], 1);
        EXPECT_EQ(ended[tag], 1);
        EXPECT_EQ(done[tag], 1);
        // The record handed back keeps the kind it was queued with.
        EXPECT_EQ(results[tag].actid, c.task.actid);
        c.check(results[tag]);
    }
}

TEST_F(TaskManagerTest, KindsWithoutWorkAreNotQueued) {
    TTaskManager manager(kServer, clientsOf(web));
    // None of these kinds has a work of its own, and the bare tasks carry none, so AddTask refuses
    // all five.
    for (TTaskType kind : {TTaskType::TT_LOAD_RECENTCHANGES, TTaskType::TT_SAVE_ARTICLE, TTaskType::TT_NONE,
                           TTaskType::TT_SAVE_MEDIA, TTaskType::TT_CLEAR_TEMP}) {
        TTaskInfoItem t;
        t.actid = kind;
        EXPECT_FALSE(manager.AddTask(t)) << int(kind);
    }
    EXPECT_EQ(manager.Pending(), 0);
    // A work registered for a kind makes it one.
    manager.RegisterWork(TTaskType::TT_SAVE_MEDIA, [](TTaskInfoItem& t, TTaskContext&) { t.cont = u"ok"_s; });
    QString got;
    manager.OnTermination = [&](TTaskInfoItem& t) { got = t.cont; };
    TTaskInfoItem t;
    t.actid = TTaskType::TT_SAVE_MEDIA;
    ASSERT_TRUE(manager.AddTask(t));
    // got is set only in OnTermination, from the work's output, so a non-empty value means the
    // registered work ran.
    ASSERT_TRUE(waitFor([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, u"ok"_s);
}

TEST_F(TaskManagerTest, AfterCloseQueuedTasksAreDroppedAndNothingIsDelivered) {
    Gate gate;
    std::atomic<int> ran{0};
    int delivered = 0, startsSeen = 0;
    {
        // A pool of one: the first task holds the only worker at the gate, and the other three
        // stay queued.
        TTaskManager manager(kServer, clientsOf(web), 1);
        manager.OnStart = [&](const TTaskInfoItem&) { ++startsSeen; };
        manager.OnTermination = [&](TTaskInfoItem&) { ++delivered; };
        TTaskInfoItem t;
        t.actid = TTaskType::TT_CHECK_ARTICLE;
        // All four tasks get a copy of this work. ran counts how many actually started, and it is
        // atomic because workers increment it.
        t.work = [&](TTaskInfoItem&, TTaskContext&) {
            ++ran;
            gate.pass();
        };
        t.done = [&](TTaskInfoItem&) { ++delivered; };
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(manager.AddTask(t));
        // Waits for both sides: the worker has reached the gate, and OnStart has been delivered on
        // this thread.
        ASSERT_TRUE(waitFor([&] { return gate.waiting() == 1 && startsSeen == 1; }));
        EXPECT_EQ(startsSeen, 1);
        EXPECT_EQ(manager.ProcessCount1(), 1);
        // Close happens while one task is in mid-work and three are queued.
        manager.Close();
        EXPECT_TRUE(manager.MainFormDestroyed());
        // The running count reads zero right after Close, even though the first work is still
        // blocked at the gate.
        EXPECT_EQ(manager.ProcessCount1(), 0);
        EXPECT_FALSE(manager.AddTask(t)) << "nothing is queued after Close()";
        // The blocked work now finishes after Close, and its result must be dropped.
        gate.open();
        // Spins events for 300 ms, so a result posted after the gate opened would be handled here
        // if it were going to be.
        waitFor([] { return false; }, 300);
        EXPECT_EQ(delivered, 0);
    }
    // Read after the manager's scope has closed, so the queued tasks had no later chance to run;
    // ran stays at the first task's one.
    EXPECT_EQ(ran, 1) << "the three queued tasks never ran";

    // A manager destroyed with a result posted but not handled drops it.
    std::atomic<bool> finished{false};
    {
        TTaskManager manager(kServer, clientsOf(web));
        manager.OnTermination = [&](TTaskInfoItem&) { ++delivered; };
        TTaskInfoItem t;
        t.actid = TTaskType::TT_CHECK_ARTICLE;
        t.work = [&](TTaskInfoItem&, TTaskContext&) { finished = true; };
        // finished is set inside the work, and the loop below sleeps instead of processing events,
        // so nothing is handled before the scope ends.
        ASSERT_TRUE(manager.AddTask(t));
        while (!finished) QThread::msleep(1);
    }
    // Events run only after the manager is gone, and the drop shows as delivered staying at 0.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(delivered, 0);
}

TEST_F(TaskManagerTest, AtMostFourRunAtOnceAndTheRestWait) {
    Gate gate;
    TTaskManager manager(kServer, clientsOf(web));
    int delivered = 0;
    int mostCounted = 0;
    // Sampled at every start, so any moment with more than the bound running would raise it above
    // kTaskWorkers.
    manager.OnStart = [&](const TTaskInfoItem&) { mostCounted = std::max(mostCounted, manager.ProcessCount1()); };
    manager.OnTermination = [&](TTaskInfoItem&) { ++delivered; };
    TTaskInfoItem t;
    t.actid = TTaskType::TT_LOAD_ARTICLE;
    t.work = [&](TTaskInfoItem&, TTaskContext&) { gate.pass(); };
    // Ten tasks against a pool of four: four block at the gate and six wait in the queue.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(manager.AddTask(t));
    // Waits until the pool is full, with the gate's count and the manager's count agreeing.
    ASSERT_TRUE(waitFor([&] { return gate.waiting() == kTaskWorkers && manager.ProcessCount1() == kTaskWorkers; }));
    // Another 200 ms gives any worker beyond the bound time to reach the gate, which the next
    // check would catch.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(gate.waiting(), kTaskWorkers) << "the other six wait for a worker";
    EXPECT_EQ(manager.ProcessCount1(), kTaskWorkers);
    // Pending counts running and queued tasks together: 4 + 6 = 10.
    EXPECT_EQ(manager.Pending(), 10);
    gate.open();
    ASSERT_TRUE(waitFor([&] { return delivered == 10; }));
    // The peak is the most ever inside the gate at once, so it equals the bound and not the total
    // of 10.
    EXPECT_EQ(gate.peak(), kTaskWorkers);
    EXPECT_EQ(manager.PeakRunning(), kTaskWorkers);
    EXPECT_LE(mostCounted, kTaskWorkers);
    EXPECT_EQ(manager.ProcessCount1(), 0);
}

TEST_F(TaskManagerTest, TheTaskIsTheCallersRecordAsItWasWhenQueued) {
    Gate gate;
    TTaskManager manager(kServer, clientsOf(web));
    std::optional<TTaskInfoItem> result;
    manager.OnTermination = [&](TTaskInfoItem& t) { result = t; };
    TTaskInfoItem t;
    t.actid = TTaskType::TT_CHECK_ARTICLE;
    t.sid = 5;
    t.titles = {u"Шлока 5"_s};
    t.cont = u"вход"_s;
    t.errors = true;  // left over from an earlier run: cleared when queued
    // Captures only the gate. It then runs the normal article work on x, the task's own copy.
    t.work = [&gate](TTaskInfoItem& x, TTaskContext& context) {
        gate.pass();
        // ArticlePagesWork is called directly, so the task can be held at the gate first and still
        // fetch real pages.
        ArticlePagesWork(x, context);
    };
    // The manager takes its copy here, and nothing the caller changes below may reach the task.
    ASSERT_TRUE(manager.AddTask(t));
    // The caller changes its record (and the strings it shares) while the task waits.
    t.sid = 6;
    // Both changes are made in place on the caller's record. The expectations below show the
    // queued task kept tag 5, the old title and the old text.
    t.titles[0] = u"Другая"_s;
    t.cont.append(u" изменён"_s);
    gate.open();
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_EQ(result->sid, 5);
    EXPECT_EQ(result->titles, QStringList{u"Шлока 5"_s});
    EXPECT_EQ(result->cont, u"вход"_s);
    // The caller's leftover errors flag was cleared at AddTask, so a clean run reports none.
    EXPECT_FALSE(result->errors) << result->problem.toStdString();
    EXPECT_NE(result->pages.FindPageByTitle(u"Шлока 5"_s), nullptr);
    // Requests are logged as sent, so the title is searched for in its percent-encoded form.
    EXPECT_EQ(requestsTo(*web, u"%D0%94%D1%80%D1%83%D0%B3%D0%B0%D1%8F"_s), 0) << "the changed title was never asked";
}

TEST_F(TaskManagerTest, AnExceptionInTheWorkIsAnErrorAndTheNextTaskRuns) {
    // Five ways to fail: three thrown types from the work, a factory that yields no client, and a
    // factory that throws. The last two keep the kind's own work, which asks the factory for a
    // client.
    struct Case {
        const char* label;
        TTaskContext::TClientFactory clients;
        TTaskWork work;  // empty: the kind's own
    } cases[] = {
        {"a program error", clientsOf(web), [](TTaskInfoItem&, TTaskContext&) { throw EHttpError(u"gone"_s); }},
        {"a standard exception", clientsOf(web), [](TTaskInfoItem&, TTaskContext&) { throw std::out_of_range("x"); }},
        {"anything else", clientsOf(web), [](TTaskInfoItem&, TTaskContext&) { throw 42; }},
        {"no client can be made", [] { return std::unique_ptr<THttpClient>(); }, {}},
        {"the client factory throws",
         []() -> std::unique_ptr<THttpClient> { throw EHttpError(u"no proxy"_s); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A single worker, so the second task can run only if that worker survived the first
        // task's failure.
        TTaskManager manager(kServer, c.clients, 1);
        std::vector<TTaskInfoItem> results;
        manager.OnTermination = [&](TTaskInfoItem& t) { results.push_back(t); };
        TTaskInfoItem t;
        t.actid = TTaskType::TT_LOAD_ARTICLE;
        t.titles = {u"Шлока"_s};
        // An empty work leaves the kind's own work in charge.
        t.work = c.work;
        ASSERT_TRUE(manager.AddTask(t));
        // The worker goes on with the next task.
        t.work = [](TTaskInfoItem& x, TTaskContext&) { x.cont = u"следующая"_s; };
        ASSERT_TRUE(manager.AddTask(t));
        // Results are collected in delivery order, so index 0 is the task that failed.
        ASSERT_TRUE(waitFor([&] { return results.size() == 2; }));
        EXPECT_TRUE(results[0].errors);
        EXPECT_FALSE(results[0].problem.isEmpty());
        // No partial pages are left behind by the failed attempt.
        EXPECT_TRUE(results[0].pages.pages.isEmpty());
        EXPECT_FALSE(results[1].errors) << results[1].problem.toStdString();
        EXPECT_EQ(results[1].cont, u"следующая"_s);
        EXPECT_EQ(manager.ProcessCount1(), 0);
    }
}

TEST_F(TaskManagerTest, FiftySixTitlesOfACheckGoInTwoRequests) {
    TTaskManager manager(kServer, clientsOf(web));
    std::optional<TTaskInfoItem> result;
    manager.OnTermination = [&](TTaskInfoItem& t) { result = t; };
    TTaskInfoItem t;
    t.actid = TTaskType::TT_CHECK_ARTICLE;
    // Zero-padded numbers keep all 56 titles distinct and the same width, from 01 to 56.
    for (int i = 1; i <= 56; ++i) t.titles.append(u"Страница %1"_s.arg(i, 2, 10, QChar(u'0')));
    ASSERT_TRUE(manager.AddTask(t));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    ASSERT_FALSE(result->errors) << result->problem.toStdString();
    // Pages from both answers are merged into one set of 56.
    EXPECT_EQ(result->pages.pages.size(), 56);
    for (const QString& title : t.titles) EXPECT_NE(result->pages.FindPageByTitle(title), nullptr) << title.toStdString();
    // The fake refuses more than 50 titles, so 56 must be split. Two requests means they were
    // batched, for example as 50 and 6, rather than sent one by one.
    EXPECT_EQ(requestsTo(*web, u"/api.php"_s), 2);
}

}  // namespace
