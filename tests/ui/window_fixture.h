#pragma once

// A copy of the sample home in a temporary folder, a session started on it
// and the main window over that session; restart() shuts the window down the
// normal way and builds a new session and window on the same folder.

#include "support/test_home.h"
#include "common/ini_file.h"
#include "shell/session.h"
#include "shell/session_start.h"
#include "ui/main_window.h"
#include "ui/shloka_frame.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velmar::test {

class WindowFixture {
public:
    // settings: "key=value" lines of section [Main] written before the start;
    // prepare runs on the home folder after that, before the start.
    explicit WindowFixture(const QStringList& settings = {},
                           const std::function<void(const QString& home)>& prepare = {}) {
        EXPECT_TRUE(copySampleHome(m_dir.path()));
        if (!settings.isEmpty()) {
            QFile f(home() + QStringLiteral("settings.ini"));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("[Main]\r\n%1\r\n").arg(settings.join(QStringLiteral("\r\n"))).toUtf8());
        }
        if (prepare) prepare(home());
        start();
    }
    ~WindowFixture() {
        // Windows left open by a test are dropped without saving anything.
        window.reset();
        session.reset();
    }

    QString home() const { return m_dir.path() + u'/'; }

    void start() {
        session = std::make_unique<TSession>(home());
        TStartOptions o;
        o.loadMorphology = false;
        o.screen = QSize(1600, 1000);
        StartSession(*session, o);
        window = std::make_unique<ui::TZvMainForm>(*session);
        window->ShowMessage = [this](const QString& m) { messages << m; };
        window->AskQuestion = [this](const QString& q) {
            questions << q;
            return answerYes;
        };
        window->resize(1500, 900);
    }

    // Closes the window (exit question, saving) and starts again.
    bool closeAndRestart() {
        if (!window->close()) return false;
        window.reset();
        session.reset();
        start();
        return true;
    }

    TIniFile settings() const { return TIniFile(home() + QStringLiteral("settings.ini")); }

    QList<int> tabArticleIds() const {
        QList<int> ids;
        for (ui::TShlokaFrame* f : window->frames()) ids << f->ArtIDSafe();
        return ids;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSession> session;
    std::unique_ptr<ui::TZvMainForm> window;
    QStringList messages;
    QStringList questions;   // the window's yes/no questions
    bool answerYes = false;  // their answer
};

}  // namespace velmar::test
