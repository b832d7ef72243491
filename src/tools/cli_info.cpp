/*
 * Prints a home's corpus as one JSON object: its groups, its books in combo2idbook order with each
 * book's article count, and the totals of articles and index articles.
 */
#include "tools/cli_common.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

namespace velmar::cli {

int runInfo(const Invocation& inv) {
    // Only the command word itself is accepted; any further argument is a usage error.
    if (inv.args.size() != 1) throw CliError{kExitBadInput, QStringLiteral("usage: info")};
    const auto corpus = loadHome(inv.home);

    QHash<qint32, int> perBook;
    // Counts articles per book id in one pass. A book with no articles never enters the hash, and
    // value() then gives it 0.
    for (const auto& a : corpus->allarticles) ++perBook[a->id_book];

    QJsonArray groups;
    for (const TGroupItem& g : corpus->groups)
        groups.append(QJsonObject{{QStringLiteral("id"), g.id},
                                  {QStringLiteral("name"), g.name},
                                  {QStringLiteral("short"), g.short_}});

    QJsonArray books;
    // Books are listed in combo2idbook's order, not the hash's.
    for (qint32 id : corpus->combo2idbook) {
        const TZvSearchBook* b = corpus->book(id);
        books.append(QJsonObject{{QStringLiteral("id"), b->id},
                                 {QStringLiteral("name"), b->bookname},
                                 {QStringLiteral("shortname"), b->shortname},
                                 {QStringLiteral("group"), b->id_group},
                                 {QStringLiteral("order"), b->book_order},
                                 {QStringLiteral("articles"), perBook.value(id)}});
    }

    printJson(QJsonDocument(QJsonObject{
        {QStringLiteral("home"), corpus->folders.program},
        {QStringLiteral("groups"), groups},
        {QStringLiteral("books"), books},
        {QStringLiteral("articles"), qint64(corpus->allarticles.size())},
        {QStringLiteral("MaxArticleID"), corpus->MaxArticleID},
        {QStringLiteral("indexArticles"), qint64(corpus->all_index_articles.size())},
    }));
    return kExitOk;
}

}  // namespace velmar::cli
