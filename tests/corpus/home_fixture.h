#pragma once

// A program folder in a temporary directory, with the catalogue and cache
// files written byte for byte the way the shipped data holds them.

#include "common/cp1251.h"
#include "corpus/corpus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmar::test {

class TempHome {
public:
    TempHome() {
        EXPECT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    }

    QString path() const { return m_dir.path() + u'/'; }
    QString file(const QString& rel) const { return path() + rel; }

    // Lines in Windows-1251, each ended by CR LF.
    void writeLines(const QString& rel, const QStringList& lines) const {
        QString text;
        for (const QString& l : lines) text += l + QStringLiteral("\r\n");
        writeBytes(rel, toCp1251(text));
    }
    void writeBytes(const QString& rel, const QByteArray& bytes) const {
        const QString p = file(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << p.toStdString();
        f.write(bytes);
    }
    QByteArray readBytes(const QString& rel) const {
        QFile f(file(rel));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }
    bool exists(const QString& rel) const { return QFileInfo::exists(file(rel)); }

    // Groups 1 to 6 and the given book lines (after the header).
    void writeCatalogue(const QStringList& bookLines) const {
        writeLines(QStringLiteral("data/groups.txt"),
                   {QStringLiteral("id;name;short"), QStringLiteral("1;Учение;У"), QStringLiteral("2;Письма;П"),
                    QStringLiteral("3;Другие;Д"), QStringLiteral("4;Письма семьи;ПС"),
                    QStringLiteral("5;Пятая;5"), QStringLiteral("6;Шестая;6")});
        writeLines(QStringLiteral("data/books.txt"),
                   QStringList{QStringLiteral("id;bookname;shortname;izd;order;group")} + bookLines);
    }

private:
    QTemporaryDir m_dir;
};

// A corpus over a TempHome that records the messages it shows.
struct CorpusWithMessages {
    explicit CorpusWithMessages(const TempHome& home) : corpus(home.path()) {
        corpus.ShowMessage = [this](const QString& m) { messages << m; };
    }
    TCorpus corpus;
    QStringList messages;
};

inline QString utf8(const char* s) { return QString::fromUtf8(s); }

}  // namespace velmar::test
