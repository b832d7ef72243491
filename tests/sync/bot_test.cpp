// The bot without a network: its channel count from the settings, the
// bounded pool its tasks run in, the channel table, and what a failed login
// tells (never a password, a cookie or the access code).

#include "common/ini_file.h"
#include "common/qstring_printer.h"
#include "scripted_client.h"
#include "sync/bot.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

using test::reply;
using test::ScriptedClient;
using S = ScriptedClient::Step;

// Writes the text as settings.ini in a fresh temporary directory and loads the account from it.
// The load must happen here, because QTemporaryDir deletes the directory and the file when it goes
// out of scope at return. A failed open is recorded by EXPECT_TRUE, and the test still goes on
// with an empty file.
TWikiAccount accountFromSettings(const QByteArray& text) {
    QTemporaryDir dir;
    const QString name = dir.path() + u"/settings.ini"_s;
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    TWikiAccount a;
    a.LoadFromIni(TIniFile(name));
    return a;
}

// Builds a bot over a ScriptedClient. When asked, it hands back a raw pointer to that client
// before ownership moves into the bot. That pointer is only valid while the returned bot lives.
std::unique_ptr<TBotClass> newBot(ScriptedClient** client = nullptr) {
    auto c = std::make_unique<ScriptedClient>();
    if (client) *client = c.get();
    return std::make_unique<TBotClass>(u"http://wiki"_s, std::move(c));
}

// Each case puts one maxprocesses line under [Main] next to a login. It checks the count seen
// through FMaxChannels, the count stored in params, and the grid. The grid has a header row plus
// one idle row per channel. For example, maxprocesses=500 is clamped to 100 channels, which gives
// 101 rows.
TEST(Bot, ChannelCountFromTheSettings) {
    // Not a whole number: the default; out of range: clamped into 1..100.
    struct Case {
        const char* label;
        QByteArray line;
        int channels;
    } cases[] = {
        {"three", "maxprocesses=3\r\n", 3},
        {"zero is clamped to one", "maxprocesses=0\r\n", 1},
        {"a negative count is clamped to one", "maxprocesses=-4\r\n", 1},
        {"500 is clamped to 100", "maxprocesses=500\r\n", 100},
        {"not a number gives the default", "maxprocesses=x\r\n", 10},
        {"no key gives the default", "", 10},
        {"the largest", "maxprocesses=100\r\n", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new bot per case, so the channel count and rows of one case cannot carry into the
        // next.
        auto bot = newBot();
        bot->ReadBotParams(accountFromSettings("[Main]\r\nLogin=Editor\r\n" + c.line));
        EXPECT_EQ(bot->FMaxChannels(), c.channels);
        EXPECT_EQ(bot->params().maxprocesses, c.channels);
        const QList<QStringList> rows = bot->GridRows();
        // An ASSERT failure returns from the whole test body, so the remaining cases are skipped.
        ASSERT_EQ(rows.size(), c.channels + 1);
        EXPECT_EQ(rows[0], (QStringList{u"№"_s, u"Текущее состояние"_s, u"Задача"_s, u"Начало"_s, u"Время работы"_s,
                                        u"На очереди"_s}));
        // Rows are numbered from 1. A free channel shows only its number and the state text, and
        // its other four cells are empty.
        for (int r = 1; r < rows.size(); ++r)
            EXPECT_EQ(rows[r], (QStringList{QString::number(r), u"канал свободен"_s, {}, {}, {}, {}}));
    }
}

// A gate the tasks wait at until the test opens it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    // The predicate covers spurious wakeups. It also covers a release that comes before the wait,
    // in which case wait returns at once.
    void wait() {
        std::unique_lock l(m);
        cv.wait(l, [this] { return open; });
    }
    // The flag is set under the lock and the notify comes after unlocking. Once open, the gate
    // stays open for every current and later waiter.
    void release() {
        {
            std::lock_guard l(m);
            open = true;
        }
        cv.notify_all();
    }
};

// For 1, 3 and 10 channels, it queues 25 tasks that each sleep briefly so that overlaps become
// visible. Every task must run. The peak counted by the tasks and the bot's own peakRunning must
// not exceed the channel count. With more than one channel, tasks must really overlap. Each id
// from 1 to 25 must be reported exactly once.
TEST(Bot, TasksRunInAtMostTheChannelCountAtOnce) {
    for (int channels : {1, 3, 10}) {
        SCOPED_TRACE(channels);
        auto bot = newBot();
        bot->SetMaxChannels(channels);
        // These are atomics because the tasks run on the bot's worker threads.
        std::atomic<int> now{0}, peak{0}, runs{0};
        // This mutex guards finished, because the finish callback can be called from several
        // threads at once.
        std::mutex m;
        QList<int> finished;
        bot->SetOnFinished([&](const TBotTaskResult& r) {
            std::lock_guard l(m);
            finished << r.taskid;
        });
        const int count = 25;
        for (int i = 0; i < count; ++i) {
            TBotTask t;
            t.caption = u"задание %1"_s.arg(i);
            t.work = [&] {
                const int n = ++now;
                int p = peak;
                // On failure, compare_exchange_weak reloads p with the current peak. The loop ends
                // once peak is at least n or the swap succeeds. For example, with n=3 and a peak
                // of 2, the swap stores 3.
                while (n > p && !peak.compare_exchange_weak(p, n)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                --now;
                ++runs;
                return TBotTaskResult{0, {}, true, {}};
            };
            // Task ids count from 1 in the order the tasks were added.
            EXPECT_EQ(bot->AddTask(std::move(t)), i + 1);
        }
        ASSERT_TRUE(bot->WaitIdle(20000));
        EXPECT_EQ(runs, count);
        EXPECT_LE(peak, channels);
        EXPECT_LE(bot->peakRunning(), channels);
        if (channels > 1) {
            EXPECT_GT(bot->peakRunning(), 1) << "the channels run side by side";
        }
        EXPECT_EQ(bot->processcount(), 0);
        std::lock_guard l(m);
        // Callbacks arrive in completion order across threads, so the list is sorted before it is
        // compared.
        std::sort(finished.begin(), finished.end());
        QList<int> all;
        for (int i = 1; i <= count; ++i) all << i;
        EXPECT_EQ(finished, all) << "each task reported once";
    }
}

// Two channels and five tasks that all block at the gate. Each new task goes to the shorter queue,
// which puts tasks 1, 3, 5 on channel 1 and tasks 2, 4 on channel 2. Each queue count includes the
// running task. Passing a fixed time seven seconds after channel 1 started makes the elapsed
// column read exactly 7. The last column names the next waiting task.
TEST(Bot, TheTableShowsBusyChannelsAndTheNextWaitingTask) {
    auto bot = newBot();
    bot->SetMaxChannels(2);
    Gate gate;
    std::atomic<int> started{0};
    for (int i = 0; i < 5; ++i) {
        TBotTask t;
        t.work = [&] {
            ++started;
            gate.wait();
            return TBotTaskResult{0, {}, true, {}};
        };
        bot->AddTask(std::move(t));
    }
    while (started < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Polled without a timeout, then checked while both running tasks are still held at the gate.
    EXPECT_EQ(bot->processcount(), 2);
    // Channel 1 holds tasks 1, 3, 5 and channel 2 tasks 2, 4 (each to the shortest queue).
    EXPECT_EQ(bot->qcnt(1), 3);
    EXPECT_EQ(bot->qcnt(2), 2);
    const QDateTime later = bot->chinfo(1).timebeg.addSecs(7);
    const QList<QStringList> rows = bot->GridRows(later);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1][1], u"выполняется задание"_s);
    EXPECT_EQ(rows[1][2], u"1"_s);
    EXPECT_EQ(rows[1][3], bot->chinfo(1).timebeg.time().toString(u"HH:mm:ss"_s));
    EXPECT_EQ(rows[1][4], u"7"_s);
    EXPECT_EQ(rows[1][5], u"3"_s);
    EXPECT_EQ(rows[2][2], u"2"_s);
    EXPECT_EQ(rows[2][5], u"4"_s);
    // Opening the gate lets all five tasks finish, and channel 1 reports free again.
    gate.release();
    ASSERT_TRUE(bot->WaitIdle(10000));
    EXPECT_EQ(bot->GridRows()[1][1], u"канал свободен"_s);
}

// One channel with autorun off. kMaxQueue tasks fill the only queue, and one more is refused with
// id 0. Stop discards the queued tasks without running any of them, and after Stop, AddTask
// refuses everything.
TEST(Bot, StopDropsTheWaitingTasksAndFullQueuesRefuse) {
    auto bot = newBot();
    bot->SetMaxChannels(1);
    bot->SetAutorun(false);
    std::atomic<int> runs{0};
    auto task = [&] {
        TBotTask t;
        t.work = [&] {
            ++runs;
            return TBotTaskResult{0, {}, true, {}};
        };
        return t;
    };
    for (int i = 0; i < TBotClass::kMaxQueue; ++i) ASSERT_GT(bot->AddTask(task()), 0);
    EXPECT_EQ(bot->AddTask(task()), 0) << "the only queue is full";
    EXPECT_EQ(bot->runningWorkers(), 0) << "without autorun nothing starts";
    bot->Stop();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(bot->qcnt(1), 0);
    EXPECT_EQ(bot->AddTask(task()), 0) << "a stopped bot takes nothing";
}

// The first task throws an EHttpError whose text carries the account password and an extra secret.
// It must still be reported, with ok false and its caption kept. The message keeps the reason but
// drops both secrets. Because there is one channel, results come in queue order, and the good task
// still runs after the failure.
TEST(Bot, AFailingTaskIsReportedAndTheChannelGoesOn) {
    auto bot = newBot();
    bot->SetMaxChannels(1);
    std::mutex m;
    QList<TBotTaskResult> results;
    // Adds a string to mask on top of the account's own password.
    bot->SetExtraSecrets({u"vetum-code"_s});
    bot->ReadBotParams(accountFromSettings("[Main]\r\nLogin=Editor\r\nPassword=Secret-987\r\nmaxprocesses=1\r\n"));
    bot->SetOnFinished([&](const TBotTaskResult& r) {
        std::lock_guard l(m);
        results << r;
    });
    TBotTask bad;
    bad.caption = u"плохое"_s;
    bad.work = []() -> TBotTaskResult { throw EHttpError(u"http://wiki/x?wpPassword=Secret-987&code=vetum-code: refused"_s); };
    TBotTask good;
    good.caption = u"хорошее"_s;
    good.work = [] { return TBotTaskResult{0, {}, true, u"готово"_s}; };
    bot->AddTask(std::move(bad));
    bot->AddTask(std::move(good));
    ASSERT_TRUE(bot->WaitIdle(10000));
    std::lock_guard l(m);
    ASSERT_EQ(results.size(), 2);
    EXPECT_FALSE(results[0].ok);
    EXPECT_EQ(results[0].caption, u"плохое"_s);
    EXPECT_FALSE(results[0].message.contains(u"Secret-987"_s)) << results[0].message.toStdString();
    EXPECT_FALSE(results[0].message.contains(u"vetum-code"_s)) << results[0].message.toStdString();
    EXPECT_TRUE(results[0].message.contains(u"refused"_s));
    EXPECT_TRUE(results[1].ok);
}

// Each case scripts the client's answers to a login attempt. A form, then a redirect to the main
// page, then a userinfo naming Editor means success. The older success text alone also means
// success. A wrong-password page followed by an anonymous userinfo means failure. A transport
// error, either at once or after the form, also means failure. connectstatus must follow the
// result. The problem text must name the reason and must contain none of the four secrets.
TEST(Bot, ALoginTellsWhyItFailedWithoutTheSecrets) {
    // The token ends in a plus sign and a backslash, characters that need care when they are put
    // into a form body.
    const QString loginForm = u"<form><input type=\"hidden\" name=\"wpLoginToken\" value=\"tok+\\\"></form>"_s;
    const QString anonymous = uR"(<?xml version="1.0"?><api><query><userinfo id="0" name="127.0.0.1" anon=""/></query></api>)"_s;
    const QString editor = uR"(<?xml version="1.0"?><api><query><userinfo id="2" name="Editor"/></query></api>)"_s;
    // The transport error text mixes in the password in a query, the extra secret, the proxy
    // password and a session cookie value. None of these may reach lastProblem.
    const QString secretError = u"http://wiki/index.php?title=Special:Userlogin&wpPassword=Secret-987: Connection refused "
                                u"(code vetum-code, proxy user:Proxy-Pass-55)\nCookie: wiki_session=abcdef123456"_s;
    struct Case {
        const char* label;
        std::vector<S> script;
        bool ok;
        QString inProblem;
    } cases[] = {
        {"accepted", {S{reply(200, loginForm)}, S{reply(302, {}, u"http://wiki/index.php?title=Main_Page"_s)}, S{reply(200, editor)}},
         true, {}},
        {"the older wiki's success text", {S{reply(200, loginForm)}, S{reply(200, u"Опознание прошло успешно"_s)}}, true, {}},
        {"a wrong password", {S{reply(200, loginForm)}, S{reply(200, u"Неверный пароль"_s)}, S{reply(200, anonymous)}}, false,
         u"Логин-Пароль"_s},
        {"no answer at all", {S{std::nullopt, secretError}}, false, u"Connection refused"_s},
        {"no answer to the form", {S{reply(200, loginForm)}, S{std::nullopt, secretError}}, false, u"Connection refused"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedClient* client = nullptr;
        auto bot = newBot(&client);
        // The raw client pointer stays valid here, because the bot that owns the client lives
        // through this iteration.
        client->script.assign(c.script.begin(), c.script.end());
        TWikiAccount a;
        a.login = u"Editor"_s;
        a.passw = u"Secret-987"_s;
        // Proxy authentication is on, so the proxy password is also a value that must never show
        // up in the problem text.
        a.useproxy = a.useproxyauth = true;
        a.proxyserver = u"proxy"_s;
        a.proxylogin = u"user"_s;
        a.proxypassw = u"Proxy-Pass-55"_s;
        bot->ReadBotParams(a);
        bot->SetExtraSecrets({u"vetum-code"_s});
        EXPECT_EQ(bot->LogIntoWiki(), c.ok);
        EXPECT_EQ(bot->connectstatus(), c.ok ? 1 : 0);
        const QString problem = bot->lastProblem();
        EXPECT_TRUE(problem.contains(c.inProblem)) << problem.toStdString();
        for (const QString& secret : {u"Secret-987"_s, u"Proxy-Pass-55"_s, u"abcdef123456"_s, u"vetum-code"_s})
            EXPECT_FALSE(problem.contains(secret)) << problem.toStdString();
        // Only cases whose second step got an answer check the posted form. Exactly one POST is
        // expected, starting with name, password and remember.
        if (c.script.size() >= 2 && c.script[1].answer) {
            ASSERT_EQ(client->posted.size(), 1);
            const auto& f = client->posted.first();
            ASSERT_GE(f.size(), 3);
            EXPECT_EQ(f[0], (QPair<QString, QString>{u"wpName"_s, u"Editor"_s}));
            EXPECT_EQ(f[1], (QPair<QString, QString>{u"wpPassword"_s, u"Secret-987"_s}));
            EXPECT_EQ(f[2], (QPair<QString, QString>{u"wpRemember"_s, u"1"_s}));
        }
        // A changed account clears the login state.
        a.passw = u"Other-Pass-1"_s;
        // Reading an account with a changed password must reset connectstatus to 0, even after a
        // successful login.
        bot->ReadBotParams(a);
        EXPECT_EQ(bot->connectstatus(), 0);
    }
}

}  // namespace
