#include "ui/app_startup.h"

#include "common/start_gate.h"
#include "corpus/home_folders.h"
#include "shell/crash_handler.h"
#include "shell/error_report.h"
#include "shell/session.h"
#include "shell/session_start.h"
#include "shell/session_tasks.h"
#include "shell/version_info.h"
#include "ui/bookmark_panel.h"
#include "ui/except_informer.h"
#include "ui/main_window.h"
#include "ui/search_frame.h"
#include "ui/shloka_frame.h"
#include "ui/velmar_application.h"
#include "ui/web_html_view.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QToolButton>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace velmar::ui {

namespace {

constexpr int kIndexGateFallbackMs = 3000;

void printErr(const QString& text) {
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// The kernel's start time of this process (field 22 of /proc/self/stat, in
// clock ticks since boot), in ms since boot; -1 when unknown.
double processStartSinceBootMs() {
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // The command name (field 2) is in parentheses and may hold blanks.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is field 3, so field 22 is fields[19].
    if (fields.size() < 20) return -1;
    bool ok = false;
    const double ticks = fields[19].toDouble(&ok);
    const long hz = sysconf(_SC_CLK_TCK);
    if (!ok || hz <= 0) return -1;
    return ticks * 1000.0 / double(hz);
}

}  // namespace

double processAgeMs() {
    const double start = processStartSinceBootMs();
    timespec now{};
    if (start < 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0;
    const double age = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - start;
    return age >= 0 && age < 600000 ? age : 0;
}

QString ProgramUsage() {
    return QStringLiteral(
        "usage: velmar [--home DIR] [--open ID] [--search TEXT [--morph]] [--next-hit N]\n"
        "              [--add-bookmark] [--bookmark-filter TEXT] [--bookmark-sets]\n"
        "              [--command CAPTION]\n"
        "              [--screenshot FILE] [--quit] [--timing] | --help | --version\n"
        "\n"
        "  --home DIR         the program folder (with data/ inside); else $VELMAR_HOME,\n"
        "                     else, installed, $XDG_DATA_HOME/velmar-reader (made from\n"
        "                     the shipped corpus on first start), else the folder of\n"
        "                     this executable\n"
        "  --open ID          open article ID in the current tab once the first page is shown\n"
        "  --search TEXT      then run a simple search in the main search panel\n"
        "  --morph            that search matches every form of its words\n"
        "  --next-hit N       then press the next-hit button of the article view N times\n"
        "  --add-bookmark     then add a bookmark for the open article (as Ctrl+Alt+T)\n"
        "  --bookmark-filter TEXT\n"
        "                     then type TEXT into the bookmark panel's filter box\n"
        "  --bookmark-sets    then open the panel of the encyclopedia's bookmark sets\n"
        "  --command CAPTION  then run the main window's menu command of that caption\n"
        "                     (a window it opens is what --screenshot pictures)\n"
        "  --screenshot FILE  then save a PNG picture of the window\n"
        "  --quit             then close the window the normal way (settings and tabs are saved)\n"
        "  --timing           print the start-up, search and bookmark-panel times in ms to stderr\n"
        "  --help, -h         print this text and exit\n"
        "  --version          print the program's name, version and release date and exit\n"
        "\n"
        "Qt's own options (-platform NAME, -style NAME, ...) are passed on to Qt.\n");
}

namespace {

// Qt's own command-line options, which the application object takes out of
// the command line itself; those in the first list take a value.
bool isQtOptionWithValue(const QString& a) {
    static const char* const names[] = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                                        "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-style",
                                        "-stylesheet", "-session", "-display", "-geometry", "-title", "-name"};
    for (const char* n : names)
        if (a == QLatin1String(n)) return true;
    return false;
}

bool isQtOption(const QString& a) {
    static const char* const flags[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    for (const char* f : flags)
        if (a == QLatin1String(f)) return true;
    // "-style=fusion", "-qmljsdebugger=port:1234" and the like.
    for (const char* p : {"-style=", "-stylesheet=", "-platform=", "-qmljsdebugger="})
        if (a.startsWith(QLatin1String(p))) return true;
    return false;
}

}  // namespace

bool ParseProgramOptions(const QStringList& args, TProgramOptions& o, QString& error) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString& out) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            out = args[++i];
            return true;
        };
        auto number = [&](int& out, int least, const QString& what) {
            QString v;
            if (!value(v)) return false;
            bool ok = false;
            out = v.toInt(&ok);
            if (!ok || out < least) {
                error = QStringLiteral("%1 needs %2, not '%3'").arg(a, what, v);
                return false;
            }
            return true;
        };
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (a == QLatin1String("--version")) {
            o.version = true;
        } else if (a == QLatin1String("--home")) {
            if (!value(o.home)) return false;
        } else if (a == QLatin1String("--open")) {
            if (!number(o.openId, 1, QStringLiteral("an article id"))) return false;
        } else if (a == QLatin1String("--screenshot")) {
            if (!value(o.screenshot)) return false;
        } else if (a == QLatin1String("--quit")) {
            o.quit = true;
        } else if (a == QLatin1String("--timing")) {
            o.timing = true;
        } else if (a == QLatin1String("--search")) {
            if (!value(o.search)) return false;
        } else if (a == QLatin1String("--morph")) {
            o.morph = true;
        } else if (a == QLatin1String("--next-hit")) {
            if (!number(o.nextHits, 0, QStringLiteral("a count"))) return false;
        } else if (a == QLatin1String("--add-bookmark")) {
            o.addBookmark = true;
        } else if (a == QLatin1String("--bookmark-sets")) {
            o.bookmarkSets = true;
        } else if (a == QLatin1String("--command")) {
            if (!value(o.command)) return false;
        } else if (a == QLatin1String("--bookmark-filter")) {
            if (!value(o.bookmarkFilter)) return false;
        } else if (a == QLatin1String("--crash-for-test")) {
            o.crashForTest = true;
        } else if (a == QLatin1String("--webEngineArgs")) {
            break;  // the rest is for the web engine
        } else if (isQtOptionWithValue(a)) {
            ++i;
        } else if (!isQtOption(a)) {
            error = QStringLiteral("unknown argument '%1'").arg(a);
            return false;
        }
    }
    return true;
}

std::optional<int> ReadCommandLine(int argc, char** argv, TProgramOptions& o) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QString error;
    if (!ParseProgramOptions(args, o, error)) {
        printErr(error + u'\n' + ProgramUsage().trimmed());
        return 2;
    }
    auto print = [](const QString& text) {
        const QByteArray b = text.toUtf8();
        std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
        std::fflush(stdout);
    };
    if (o.help) {
        print(ProgramUsage());
        return 0;
    }
    if (o.version) {
        print(VersionText() + u'\n');
        return 0;
    }
    return std::nullopt;
}

namespace {

// Drives the automation options once the window is up: the first page shown
// gives the start-up time; then --open, --search, --next-hit, the screenshot
// and --quit follow in that order.
class TAutomation : public QObject {
public:
    TAutomation(TZvMainForm& w, const TProgramOptions& o, double startMs, const QElapsedTimer& clock)
        : m_w(w), m_o(o), m_startMs(startMs), m_clock(clock) {
        connect(&w, &TZvMainForm::framePageLoaded, this, [this](TShlokaFrame* f) { onPageLoaded(f); });
    }

private:
    void onPageLoaded(TShlokaFrame* frame) {
        if (m_stage == Stage::FirstPage && m_o.crashForTest) {
            // The crash handler's test: a write through a null pointer.
            volatile int* nowhere = nullptr;
            *nowhere = 1;
        }
        if (m_stage == Stage::FirstPage) {
            if (m_o.timing) {
                const double age = processAgeMs();
                const double ms = age > 0 ? age : m_startMs + double(m_clock.elapsed());
                printErr(QStringLiteral("first article shown: %1 ms").arg(ms, 0, 'f', 0));
            }
            if (m_o.openId > 0) {
                m_stage = Stage::Opened;
                m_openClock.start();
                m_w.FindAndOpen(m_o.openId);
                return;
            }
            searchOrFinish();
            return;
        }
        if (m_stage == Stage::Opened && frame == m_w.CurFrame) {
            if (m_o.timing)
                printErr(QStringLiteral("article %1 opened in %2 ms").arg(m_o.openId).arg(m_openClock.elapsed()));
            searchOrFinish();
            return;
        }
        if (m_stage == Stage::Searched && frame == m_w.CurFrame) {
            if (m_o.timing)
                printErr(QStringLiteral("search: first result shown in %1 ms")
                             .arg(double(m_searchClock.nsecsElapsed()) / 1e6, 0, 'f', 1));
            finish();
        }
    }

    // --search: typed into the main panel's box and searched, once the page
    // that is loading now has been handed over.
    void searchOrFinish() {
        if (m_o.search.isEmpty()) {
            finish();
            return;
        }
        m_stage = Stage::Searched;
        QTimer::singleShot(0, this, [this] {
            m_w.frSearch->edSimpleSearch->setText(m_o.search);
            if (m_o.morph) m_w.frSearch->cbMorphology->setChecked(true);
            m_searchClock.start();
            m_w.frSearch->SimpleSearch();
            if (m_w.frSearch->model().locdata.searchresults.empty()) {
                printErr(QStringLiteral("search: nothing found"));
                finish();
            }
        });
    }

    void finish() {
        m_stage = Stage::Done;
        if (m_o.nextHits > 0 && m_w.CurFrame) {
            for (int i = 0; i < m_o.nextHits; ++i) m_w.CurFrame->nextHitButton()->click();
            printErr(QStringLiteral("next hit pressed %1 times: %2")
                         .arg(m_o.nextHits)
                         .arg(m_w.CurFrame->hitPositionLabel()->text()));
        }
        if (m_o.addBookmark) {
            const int before = m_w.session().bookmarks.NodeCount();
            m_w.bookmarkPanel->acFastAddToZakladki->trigger();
            printErr(QStringLiteral("bookmarks: %1 -> %2 nodes").arg(before).arg(m_w.session().bookmarks.NodeCount()));
        }
        if (!m_o.bookmarkFilter.isEmpty()) m_w.bookmarkPanel->edFilter->setText(m_o.bookmarkFilter);
        if (m_o.timing) timeBookmarkPanel();
        if (m_o.bookmarkSets) m_w.findChild<QToolButton*>(QStringLiteral("btDownloadZaklSets"))->click();
        if (!m_o.command.isEmpty()) runCommand();
        // Give the view a moment to draw the page it has just loaded.
        QTimer::singleShot(m_o.screenshot.isEmpty() ? 0 : 700, this, [this] {
            if (!m_o.screenshot.isEmpty()) {
                QWidget* pictured = m_o.command.isEmpty() ? nullptr : openedWindow();
                if (!pictured) pictured = &m_w;
                const QPixmap shot = pictured->grab();
                if (shot.save(m_o.screenshot, "PNG"))
                    printErr(QStringLiteral("screenshot: %1").arg(QFileInfo(m_o.screenshot).absoluteFilePath()));
                else
                    printErr(QStringLiteral("could not save the screenshot to %1").arg(m_o.screenshot));
            }
            if (m_o.quit) {
                // A window the command opened goes first (a dialog as by Cancel).
                while (QWidget* other = openedWindow()) {
                    if (auto* dialog = qobject_cast<QDialog*>(other)) dialog->reject();
                    else other->close();
                    if (other->isVisible()) break;
                }
                m_w.close();
            }
        });
    }

    // --command: the action of that caption ("&" ignored), run from the event
    // loop so that a dialog it opens does not hold up the steps after it. The
    // window's own shortcuts come first: panels have actions of the same
    // caption for their selection (the search panel's "Добавить в подборку"
    // adds the selected results, the window's the open article).
    void runCommand() {
        QAction* found = nullptr;
        QList<QAction*> candidates = m_w.actions();
        candidates += m_w.findChildren<QAction*>();
        for (QAction* a : candidates)
            if (QString(a->text()).remove(u'&') == m_o.command) {
                found = a;
                break;
            }
        if (!found) {
            printErr(QStringLiteral("no command '%1' in the main window").arg(m_o.command));
            return;
        }
        if (!found->isEnabled()) printErr(QStringLiteral("command '%1' is disabled").arg(m_o.command));
        QTimer::singleShot(0, found, &QAction::trigger);
    }

    // The newest visible window other than the main window and its menus.
    QWidget* openedWindow() const {
        QWidget* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &m_w && w->isVisible() && w->isWindow() && !qobject_cast<QMenu*>(w) &&
                w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
                found = w;
        if (QWidget* active = QApplication::activeModalWidget()) found = active;
        return found;
    }

    // The bookmark panel showing the whole tree again (the model rebuilt and
    // the visible rows drawn), then with every folder expanded; medians of
    // five runs.
    void timeBookmarkPanel() {
        TBookmarkPanel* panel = m_w.bookmarkPanel;
        QTreeView* tv = panel->tvZakl;
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::vector<double> shown, expanded;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            panel->ChangeTree([] {});
            tv->viewport()->repaint();
            shown.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            tv->expandAll();
            tv->viewport()->repaint();
            expanded.push_back(double(t.nsecsElapsed()) / 1e6);
            tv->collapseAll();
        }
        printErr(QStringLiteral("bookmark panel: %1 nodes shown in %2 ms, all folders expanded in %3 ms (medians of 5)")
                     .arg(m_w.session().bookmarks.NodeCount())
                     .arg(median(shown), 0, 'f', 1)
                     .arg(median(expanded), 0, 'f', 1));
    }

    enum class Stage { FirstPage, Opened, Searched, Done };
    TZvMainForm& m_w;
    const TProgramOptions& m_o;
    double m_startMs;
    const QElapsedTimer& m_clock;
    QElapsedTimer m_openClock;
    QElapsedTimer m_searchClock;
    Stage m_stage = Stage::FirstPage;
};

}  // namespace

int RunProgram(QApplication& app, const TProgramOptions& o, double startMs) {
    QElapsedTimer clock;
    clock.start();
    // Where no one can answer a message box, messages go to stderr.
    const bool unattended = o.quit || QGuiApplication::platformName() == QLatin1String("offscreen");
    auto tell = [unattended](const QString& text) {
        if (unattended)
            printErr(text);
        else
            QMessageBox::critical(nullptr, QStringLiteral("Внимание"), text);
    };

    QString home;
    try {
        home = resolveHome(o.home, QCoreApplication::applicationDirPath());
    } catch (const EVelmarError& e) {
        tell(e.message());
        return EIncompleteInstallation::exitCode();
    }
    TSession session(home);
    // A crash from here on leaves its report for the next start.
    QDir().mkpath(session.folders.selfdata());
    InstallCrashHandler(session.folders.selfdata());
    TStartOptions start;
    // The indexes are read once the first article is on screen: until then
    // their threads would only take the processor from it. Whatever needs
    // them sooner opens the gate itself and waits.
    start.indexGate = std::make_shared<TStartGate>();
    QList<TErrorReport> startErrors;
    if (QScreen* screen = QGuiApplication::primaryScreen()) start.screen = screen->availableSize();
    // --timing: the steps of the start, as times since the process started.
    const auto sinceStart = [&] {
        const double age = processAgeMs();
        return age > 0 ? age : startMs + double(clock.elapsed());
    };
    if (o.timing)
        start.mark = [&](const char* step) {
            printErr(QStringLiteral("start: %1 done at %2 ms").arg(QLatin1String(step)).arg(sinceStart(), 0, 'f', 0));
        };
    // The web engine starts (and its processes with it) while the books are
    // read: the first page then finds it ready.
    start.whileBooksLoad = [] { StartWebEngine(); };
    try {
        for (const QString& problem : StartSession(session, start)) printErr(QStringLiteral("warning: ") + problem);
    } catch (const EIncompleteInstallation& e) {
        tell(e.message());
        return EIncompleteInstallation::exitCode();
    } catch (const EReserveCopyFailed& e) {
        tell(e.message());
        return EReserveCopyFailed::exitCode();
    } catch (const std::exception&) {
        // Any other error of the start is reported and the program goes on
        // with what was loaded; a store that was not read is not written back.
        startErrors << TfmExceptInformer::ReportOfCurrentException();
    }

    int code = 0;
    {
        TZvMainForm w(session);
        if (unattended) {
            w.ShowMessage = [](const QString& text) { printErr(text); };
            // Nobody is there to answer the exit question: keep the tabs, the
            // choice that loses nothing.
            w.askOnClose = [] { return TExitAnswer{1, false}; };
        }
        // What the corpus tells the reader (refused links and the like)
        // comes as the window's messages while it exists.
        // A message from another thread waits for the window's own.
        session.corpus->ShowMessage = [&w](const QString& text) {
            QMetaObject::invokeMethod(
                &w, [&w, text] { if (w.ShowMessage) w.ShowMessage(text); },
                QThread::currentThread() == w.thread() ? Qt::DirectConnection : Qt::QueuedConnection);
        };
        // Error reports: one window for the run; unattended, they go to stderr.
        const QString feedback = FeedbackPageUrl(session.params.WikiServer);
        const QString settingsFile = session.folders.settingsFile();
        const std::function<QStringList()> secrets = [settingsFile] { return SecretsFromSettingsFile(settingsFile); };
        std::function<void(TfmExceptInformer&)> showModal;
        if (unattended) showModal = [](TfmExceptInformer& f) { printErr(f.reportText()); };
        TfmExceptInformer informer(feedback, &w);
        informer.Secrets = secrets;
        if (showModal) informer.ShowModal = showModal;
        for (const TErrorReport& r : startErrors + w.startupErrors) ShowLastException(r, feedback, secrets, showModal);
        auto* vapp = qobject_cast<TVelmarApplication*>(&app);
        if (vapp) {
            for (const TErrorReport& r : std::exchange(vapp->unreported, {})) informer.AddReport(r);
            vapp->OnError = [&informer](const TErrorReport& r) { informer.ApplicationEventsException(r); };
        }
        if (o.timing) printErr(QStringLiteral("start: window made at %1 ms").arg(sinceStart(), 0, 'f', 0));
        const std::shared_ptr<TStartGate> indexGate = start.indexGate;
        QObject::connect(&w, &TZvMainForm::framePageLoaded, &w, [indexGate] { indexGate->Open(); });
        TAutomation automation(w, o, startMs, clock);
        if (w.wantsMaximized())
            w.showMaximized();
        else
            w.show();
        if (o.timing) printErr(QStringLiteral("start: window shown at %1 ms").arg(sinceStart(), 0, 'f', 0));
        // Without an article page (nothing to open), the indexes wait no longer than this.
        QTimer::singleShot(kIndexGateFallbackMs, &w, [indexGate] { indexGate->Open(); });
        // What the last run's crash left is shown once, then put aside.
        QTimer::singleShot(0, &w, [&informer, selfdata = session.folders.selfdata()] {
            const QStringList crashes = PendingCrashFiles(selfdata);
            for (const QString& file : crashes) informer.AddReport(CrashFileReport(file));
            if (!crashes.isEmpty() || informer.hasReports()) informer.ShowReports();
            for (const QString& file : crashes) MoveCrashFileAside(file);
        });
        // Old page files go in a background task (kind 9), which ends silently.
        QueueClearTempPages(session);
        code = app.exec();
        if (vapp) vapp->OnError = nullptr;
        session.corpus->ShowMessage = nullptr;
    }
    return code;
}

}  // namespace velmar::ui
