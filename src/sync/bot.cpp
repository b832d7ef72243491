/*
 * Runs wiki tasks for the editors on worker threads in numbered channels, with its own account
 * copy, HTTP client and login. AddTask puts a task in the freest channel's queue and startWorker
 * launches one thread per channel, which runRunChannel-style takes the queue head, runs it outside
 * the lock, masks secrets in its result and pops it. m_lock guards all shared state and m_changed
 * wakes WaitIdle on every change; m_clientLock serialises use of the client during login. Stop
 * refuses new tasks, drops waiting ones and joins the threads, and the destructor calls it.
 */
#include "sync/bot.h"

#include "common/errors.h"
#include "common/secrets.h"
#include "sync/edit_form.h"
#include "sync/url_encoding.h"
#include "sync/wiki_session.h"

#include <algorithm>

namespace velmar {

namespace {

// The text an older wiki shows after a successful login.
const QString kLoginSuccessText = QStringLiteral("Опознание прошло успешно");

// Redirects the bot's client follows.
constexpr int kBotRedirects = 10;

// Transport errors name the URL: its query part is cut.
QString withoutQuery(const QString& message) {
    const qsizetype q = message.indexOf(u'?');
    if (q < 0) return message;
    const qsizetype colon = message.indexOf(QStringLiteral(": "), q);
    return message.left(q) + (colon >= 0 ? message.mid(colon) : QString());
}

// Built from the effective values, so the same form is sent to the client and compared in
// ReadBotParams.
THttpProxy proxyOf(const TWikiAccount& a) {
    return THttpProxy{a.effectiveProxyServer(), a.effectiveProxyPort(), a.effectiveProxyUser(),
                      a.effectiveProxyPassword()};
}

}  // namespace

int TBotClass::ChannelCountFor(int maxprocesses) { return std::clamp(maxprocesses, 1, kMaxChannels); }

TBotClass::TBotClass(QString server, std::unique_ptr<THttpClient> client)
    : m_server(std::move(server)), m_client(std::move(client)), m_channels(kMaxChannels + 1) {
    m_client->SetMaxRedirects(kBotRedirects);
}

TBotClass::~TBotClass() { Stop(); }

void TBotClass::ReadBotParams(const TWikiAccount& account) {
    {
        std::lock_guard guard(m_lock);
        // Only a changed login, password or effective proxy clears the login; other fields such as
        // the channel count do not.
        const bool changed = account.login != m_params.login || account.passw != m_params.passw ||
                             !(proxyOf(account) == proxyOf(m_params));
        m_params = account;
        if (changed) m_connectstatus = 0;
    }
    // Called after the lock is released because SetMaxChannels takes m_lock itself and std::mutex
    // is not recursive.
    SetMaxChannels(account.maxprocesses);
}

TWikiAccount TBotClass::params() const {
    std::lock_guard guard(m_lock);
    TWikiAccount a = m_params;
    // The returned copy carries the clamped channel count, not the value last given.
    a.maxprocesses = m_maxChannels;
    return a;
}

void TBotClass::SetExtraSecrets(const QStringList& secrets) {
    std::lock_guard guard(m_lock);
    m_extraSecrets = secrets;
}

void TBotClass::SetMaxChannels(int count) {
    std::lock_guard guard(m_lock);
    m_maxChannels = ChannelCountFor(count);
}

int TBotClass::FMaxChannels() const {
    std::lock_guard guard(m_lock);
    return m_maxChannels;
}

// Caller holds m_lock. A cookie "sid=abc" adds both "sid=abc" and "abc", so the value is hidden
// even when shown without its name.
QStringList TBotClass::secretsLocked() const {
    QStringList s = m_extraSecrets;
    s << m_params.passw << m_params.proxypassw;
    for (const QString& cookie : m_cookies) {
        s << cookie;
        const qsizetype eq = cookie.indexOf(u'=');
        if (eq >= 0) s << cookie.mid(eq + 1);
    }
    return s;
}

QString TBotClass::HideSecrets(const QString& message) const {
    std::lock_guard guard(m_lock);
    return MaskSecrets(message, secretsLocked());
}

bool TBotClass::LogIntoWiki() {
    // Held for the whole login so no other login uses the client meanwhile; m_lock is taken only
    // briefly so status queries do not wait on the network.
    std::lock_guard clientGuard(m_clientLock);
    TWikiAccount account;
    {
        std::lock_guard guard(m_lock);
        account = m_params;
        // The old status is cleared before the network work, so a login in progress never reads as
        // connected.
        m_connectstatus = 0;
    }
    const QString login = account.login.trimmed();
    bool loggedIn = false;
    QString problem;
    QStringList cookies;
    if (login.isEmpty()) {
        problem = QStringLiteral("не указан логин");
    } else {
        try {
            m_client->ClearCookies();
            m_client->SetProxy(proxyOf(account));
            m_client->SetMaxRedirects(kBotRedirects);
            const THttpResponse form = m_client->Get(m_server + QStringLiteral("/index.php?title=Special:Userlogin"));
            // A failed form page gives an empty token, and the submit is still sent.
            const QString token = form.ok() ? ValueFromXMLTag(QStringLiteral("wpLoginToken"), form.text()) : QString();
            // A saved login is answered with a redirect; it is read, not followed.
            m_client->SetMaxRedirects(0);
            const THttpResponse answer = m_client->PostForm(
                EncodeURL(m_server + QStringLiteral("/index.php?title=Special:Userlogin&action=submitlogin"
                                                    "&type=login&returnto=Main_Page")),
                {{QStringLiteral("wpName"), login},
                 {QStringLiteral("wpPassword"), account.passw},
                 {QStringLiteral("wpRemember"), QStringLiteral("1")},
                 {QStringLiteral("wpLoginToken"), token},
                 {QStringLiteral("authAction"), QStringLiteral("login")}});
            m_client->SetMaxRedirects(kBotRedirects);
            loggedIn = answer.text().contains(kLoginSuccessText) ||
                       NormalizeUserName(LoggedInUser(*m_client, m_server)) == NormalizeUserName(login);
            if (!loggedIn) problem = QStringLiteral("энциклопедия не приняла пару Логин-Пароль");
        } catch (const EVelmarError& e) {
            // The redirect limit is restored on failure too, since the exception may come while it
            // is 0.
            m_client->SetMaxRedirects(kBotRedirects);
            problem = withoutQuery(e.message());
        }
        // Taken on success and failure alike, so cookies set by a rejected login are hidden as
        // well.
        cookies = m_client->Cookies();
    }
    std::lock_guard guard(m_lock);
    // The new cookies are stored before the problem is masked, so secretsLocked already includes
    // them.
    m_cookies = cookies;
    m_connectstatus = loggedIn ? 1 : 0;
    m_lastProblem = MaskSecrets(problem, secretsLocked());
    return loggedIn;
}

int TBotClass::connectstatus() const {
    std::lock_guard guard(m_lock);
    return m_connectstatus;
}

void TBotClass::ClearLogin() {
    std::lock_guard guard(m_lock);
    m_connectstatus = 0;
}

QString TBotClass::lastProblem() const {
    std::lock_guard guard(m_lock);
    return m_lastProblem;
}

int TBotClass::AddTask(TBotTask task) {
    std::lock_guard guard(m_lock);
    // Once Stop has begun, no task is accepted.
    if (m_stopping) return 0;
    int best = 0;
    // Picks the shortest queue below 1000, keeping the lower channel on ties, and stops early at a
    // channel with an empty queue and no worker. With queues of 3, 1 and 0 (no worker), channel 3
    // is chosen.
    for (int c = 1; c <= m_maxChannels; ++c) {
        const Channel& ch = m_channels[c];
        if (int(ch.queue.size()) >= kMaxQueue) continue;
        if (best == 0 || ch.queue.size() < m_channels[best].queue.size()) best = c;
        if (ch.queue.empty() && !ch.workerRunning) break;  // a free channel
    }
    if (best == 0) return 0;
    // Ids grow from 1 and are never reused while the bot lives.
    const int id = m_nextTaskId++;
    m_channels[best].queue.emplace_back(id, std::move(task));
    if (m_autorun) startWorker(best);
    m_changed.notify_all();
    return id;
}

// Caller holds m_lock. Nothing starts while the channel already has a worker or has no task.
void TBotClass::startWorker(int channel) {
    Channel& ch = m_channels[channel];
    if (ch.workerRunning || ch.queue.empty()) return;
    // A worker that has just left its loop holds no lock any more.
    if (ch.worker.joinable()) ch.worker.join();
    ch.workerRunning = true;
    ch.worker = std::thread([this, channel] { runChannel(channel); });
}

void TBotClass::runChannel(int channel) {
    for (;;) {
        std::function<TBotTaskResult()> work;
        TBotTaskResult result;
        std::function<void(const TBotTaskResult&)> onFinished;
        {
            std::lock_guard guard(m_lock);
            Channel& ch = m_channels[channel];
            // The worker leaves when stopping, when its queue is empty, or when autorun was turned
            // off; in the last case the queue stays for SetAutorun to restart.
            if (m_stopping || ch.queue.empty() || !m_autorun) {
                ch.workerRunning = false;
                if (m_stopping) ch.queue.clear();
                m_changed.notify_all();
                return;
            }
            // The task stays at the head of the queue while it runs, which is why Stop keeps the
            // head and GridRows shows the second entry as next.
            const auto& [id, task] = ch.queue.front();
            ch.info = {1, id, QDateTime::currentDateTime()};
            // The callable is copied so it can run after the lock is released.
            work = task.work;
            result.taskid = id;
            result.caption = task.caption;
            m_peak = std::max(m_peak, ++m_running);
        }
        try {
            // A task without work counts as a failed result with no message; exceptions are turned
            // into failed results so the worker loop keeps going.
            const TBotTaskResult r = work ? work() : TBotTaskResult{};
            result.ok = r.ok;
            result.message = r.message;
            if (!r.caption.isEmpty()) result.caption = r.caption;
        } catch (const std::exception& e) {
            result.ok = false;
            result.message = QString::fromLocal8Bit(e.what());
        } catch (...) {
            result.ok = false;
            result.message = QStringLiteral("задание прервано ошибкой");
        }
        {
            std::lock_guard guard(m_lock);
            // Message and caption are masked with the bot's current secrets before anyone outside
            // sees them.
            result.message = MaskSecrets(result.message, secretsLocked());
            result.caption = MaskSecrets(result.caption, secretsLocked());
            Channel& ch = m_channels[channel];
            if (!ch.queue.empty()) ch.queue.pop_front();
            ch.info = {};
            --m_running;
            // The callback is copied under the lock and called outside it, so it may call the
            // bot's own methods without deadlocking.
            onFinished = m_onFinished;
            m_changed.notify_all();
        }
        if (onFinished) onFinished(result);
    }
}

bool TBotClass::autorun() const {
    std::lock_guard guard(m_lock);
    return m_autorun;
}

void TBotClass::SetAutorun(bool on) {
    std::lock_guard guard(m_lock);
    m_autorun = on;
    // Every channel, not only 1..FMaxChannels, is tried; startWorker skips those without tasks.
    if (on && !m_stopping)
        for (int c = 1; c <= kMaxChannels; ++c) startWorker(c);
}

void TBotClass::SetOnFinished(std::function<void(const TBotTaskResult&)> onFinished) {
    std::lock_guard guard(m_lock);
    m_onFinished = std::move(onFinished);
}

int TBotClass::processcount() const {
    std::lock_guard guard(m_lock);
    return m_running;
}

int TBotClass::qcnt(int channel) const {
    std::lock_guard guard(m_lock);
    if (channel < 1 || channel > kMaxChannels) return 0;
    return int(m_channels[channel].queue.size());
}

TBotChannelInfo TBotClass::chinfo(int channel) const {
    std::lock_guard guard(m_lock);
    if (channel < 1 || channel > kMaxChannels) return {};
    return m_channels[channel].info;
}

int TBotClass::runningWorkers() const {
    std::lock_guard guard(m_lock);
    return int(std::count_if(m_channels.begin(), m_channels.end(), [](const Channel& c) { return c.workerRunning; }));
}

int TBotClass::peakRunning() const {
    std::lock_guard guard(m_lock);
    return m_peak;
}

QList<QStringList> TBotClass::GridRows(const QDateTime& now) const {
    std::lock_guard guard(m_lock);
    QList<QStringList> rows;
    rows << QStringList{QStringLiteral("№"),     QStringLiteral("Текущее состояние"), QStringLiteral("Задача"),
                        QStringLiteral("Начало"), QStringLiteral("Время работы"),      QStringLiteral("На очереди")};
    for (int c = 1; c <= m_maxChannels; ++c) {
        const Channel& ch = m_channels[c];
        QStringList row{QString::number(c)};
        if (ch.info.busy == 0) {
            row << QStringLiteral("канал свободен") << QString() << QString() << QString() << QString();
        } else {
            row << QStringLiteral("выполняется задание") << QString::number(ch.info.taskid)
                << ch.info.timebeg.time().toString(QStringLiteral("HH:mm:ss"))
                << QString::number(std::max<qint64>(0, ch.info.timebeg.secsTo(now)))
                << (ch.queue.size() >= 2 ? QString::number(ch.queue[1].first) : QString());
        }
        rows << row;
    }
    return rows;
}

bool TBotClass::WaitIdle(int timeoutMs) const {
    std::unique_lock lock(m_lock);
    // Re-checked on each notify_all from AddTask, runChannel and the worker's exit, and once more
    // at the timeout.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return std::none_of(m_channels.begin(), m_channels.end(),
                            [](const Channel& c) { return c.workerRunning || !c.queue.empty(); });
    });
}

void TBotClass::Stop() {
    std::vector<std::thread> workers;
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
        for (Channel& ch : m_channels) {
            // The running task (the head) ends by itself; the waiting ones go.
            while (ch.queue.size() > (ch.workerRunning ? 1u : 0u)) ch.queue.pop_back();
            // Threads are moved out and joined after the lock is released, because a finishing
            // worker still needs m_lock to pop its task and exit.
            if (ch.worker.joinable()) workers.push_back(std::move(ch.worker));
        }
    }
    for (std::thread& t : workers) t.join();
}

}  // namespace velmar
