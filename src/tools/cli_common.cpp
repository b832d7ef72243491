/*
 * Writes text lines to stdout and stderr as UTF-8, each followed by a newline, and writes a JSON
 * document indented without adding one. loadHome builds a corpus for a home, refusing one without
 * a data folder with exit code 2. It then attaches the editorial database, loads the catalogue and
 * then every book. Problems met along the way are printed as warnings, and loading goes on.
 */
#include "tools/cli_common.h"

#include "corpus/sqlite_database.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace velmar::cli {

void out(const QString& text) {
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fputc('\n', stdout);
}

void err(const QString& text) {
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fputc('\n', stderr);
}

void printJson(const QJsonDocument& doc) {
    const QByteArray b = doc.toJson(QJsonDocument::Indented);
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

std::unique_ptr<TCorpus> loadHome(const QString& home) {
    auto corpus = std::make_unique<TCorpus>(home);
    if (!QFileInfo(corpus->folders.data()).isDir())
        throw CliError{kExitBadInput,
                       QStringLiteral("Программа установлена не полностью. (%1 has no data folder)")
                           .arg(QDir::toNativeSeparators(corpus->folders.program))};
    // A non-empty return is a problem text. It is printed as a warning and the corpus still loads
    // without stopping.
    const QString database = AttachEditorialDatabase(*corpus);
    if (!database.isEmpty()) err(QStringLiteral("warning: ") + database);
    corpus->LoadData2ComboBook();
    for (const QString& problem : corpus->LoadAllBooks()) err(QStringLiteral("warning: ") + problem);
    return corpus;
}

}  // namespace velmar::cli
