#include "ui/app_startup.h"

#include "corpus/home_folders.h"
#include "shell/session.h"
#include "shell/session_start.h"
#include "shell/temp_pages.h"
#include "ui/main_window.h"
#include "ui/search_frame.h"
#include "ui/shloka_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace velmar::ui {

namespace {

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
        if (a == QLatin1String("--home")) {
            if (!value(o.home)) return false;
        } else if (a == QLatin1String("--open")) {
            QString v;
            if (!value(v)) return false;
            bool ok = false;
            o.openId = v.toInt(&ok);
            if (!ok || o.openId < 1) {
                error = QStringLiteral("--open needs an article id, not '%1'").arg(v);
                return false;
            }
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
        } else {
            error = QStringLiteral("unknown argument '%1'\nusage: velmar [--home DIR] [--open ID] "
                                   "[--screenshot FILE] [--quit] [--timing] [--search TEXT [--morph]]")
                        .arg(a);
            return false;
        }
    }
    return true;
}

namespace {

// Drives the automation options once the window is up: the first page shown
// gives the start-up time; then --open, the screenshot and --quit follow in
// that order.
class TAutomation : public QObject {
public:
    TAutomation(TZvMainForm& w, const TProgramOptions& o, double startMs, const QElapsedTimer& clock)
        : m_w(w), m_o(o), m_startMs(startMs), m_clock(clock) {
        connect(&w, &TZvMainForm::framePageLoaded, this, [this](TShlokaFrame* f) { onPageLoaded(f); });
    }

private:
    void onPageLoaded(TShlokaFrame* frame) {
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
        // Give the view a moment to draw the page it has just loaded.
        QTimer::singleShot(m_o.screenshot.isEmpty() ? 0 : 700, this, [this] {
            if (!m_o.screenshot.isEmpty()) {
                const QPixmap shot = m_w.grab();
                if (shot.save(m_o.screenshot, "PNG"))
                    printErr(QStringLiteral("screenshot: %1").arg(QFileInfo(m_o.screenshot).absoluteFilePath()));
                else
                    printErr(QStringLiteral("could not save the screenshot to %1").arg(m_o.screenshot));
            }
            if (m_o.quit) m_w.close();
        });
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

int RunProgram(QApplication& app, double startMs) {
    QElapsedTimer clock;
    clock.start();
    TProgramOptions o;
    QString error;
    if (!ParseProgramOptions(app.arguments(), o, error)) {
        printErr(error);
        return 2;
    }
    // Where no one can answer a message box, messages go to stderr.
    const bool unattended = o.quit || QGuiApplication::platformName() == QLatin1String("offscreen");
    auto tell = [unattended](const QString& text) {
        if (unattended)
            printErr(text);
        else
            QMessageBox::critical(nullptr, QStringLiteral("Внимание"), text);
    };

    const QString home = resolveHome(o.home, QCoreApplication::applicationDirPath());
    TSession session(home);
    TStartOptions start;
    if (QScreen* screen = QGuiApplication::primaryScreen()) start.screen = screen->availableSize();
    try {
        for (const QString& problem : StartSession(session, start)) printErr(QStringLiteral("warning: ") + problem);
    } catch (const EIncompleteInstallation& e) {
        tell(e.message());
        return EIncompleteInstallation::exitCode();
    } catch (const EReserveCopyFailed& e) {
        tell(e.message());
        return EReserveCopyFailed::exitCode();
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
        TAutomation automation(w, o, startMs, clock);
        if (w.wantsMaximized())
            w.showMaximized();
        else
            w.show();
        // Old page files go in the background; the pool waits for it at exit.
        QThreadPool::globalInstance()->start([temp = session.folders.temp()] { ClearTempPages(temp); });
        code = app.exec();
    }
    return code;
}

}  // namespace velmar::ui
