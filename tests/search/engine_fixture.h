/*
 * Holds the in-memory corpus that the engine tests search, and a helper that runs a search the way
 * the panel does. EngineCorpus roots its TCorpus in a temporary directory and keeps the
 * TZvParameters the tests hand to TLocalData. addBook and addArticle write records straight into
 * the corpus containers and keep its maximum ids current. runSearch resets a TLocalData, sets each
 * criterion from a Query and executes the search. visibleIds then reads the rows the list would
 * show.
 */
#pragma once

// A corpus built in memory for the search engine tests: a few books of the
// groups that matter and articles with the fields the engine reads.

#include "common/ole_date.h"
#include "common/qstring_printer.h"
#include "corpus/corpus.h"
#include "search/local_data.h"
#include "settings/parameters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmar::test {

class EngineCorpus {
public:
    // dir is declared before corpus, so it is constructed first and its path already exists when
    // TCorpus receives it.
    EngineCorpus() : corpus(dir.path()) {}

    TZvSearchBook& addBook(qint32 id, const char* name, qint32 group, qint32 order, const char* izd = "") {
        auto b = std::make_unique<TZvSearchBook>();
        b->id = id;
        b->bookname = QString::fromUtf8(name);
        b->shortname = QString::fromUtf8(name).left(3);
        b->id_group = group;
        b->book_order = order;
        b->bookizd = QString::fromUtf8(izd);
        corpus.books[size_t(id)] = std::move(b);
        corpus.combo2idbook << id;
        corpus.MaxBookID = std::max(corpus.MaxBookID, id);
        return *corpus.books[size_t(id)];
    }

    TZvSearchArticle& addArticle(qint32 id, qint32 book, const char* text, qint32 order = 0) {
        auto a = std::make_unique<TZvSearchArticle>(id);
        a->id_book = book;
        // An order of 0 falls back to the id, so articles added without an order sort by id.
        a->id_order = order ? order : id;
        a->parcont1 = QString::fromUtf8(text);
        a->parcontU = TZvSearchArticle::MakeParcontU(a->parcont1);
        a->wikititle = QStringLiteral("Статья ") + QString::number(id);
        // The group is copied once, from the book present at that moment. An article added before
        // its book keeps the default group, and replacing the book later does not update it.
        if (const TZvSearchBook* b = corpus.book(book)) a->id_group = b->id_group;
        corpus.allarticles.push_back(std::move(a));
        corpus.MaxArticleID = std::max(corpus.MaxArticleID, id);
        return *corpus.allarticles.back();
    }

    QTemporaryDir dir;
    TCorpus corpus;
    TZvParameters params;
};

// Ids of the visible results, in list order.
inline QList<qint32> visibleIds(TLocalData& ld) {
    QList<qint32> ids;
    for (const TSearchListRow& row : ld.PutSearchInListBox()) ids << row.result->art_id;
    return ids;
}

struct Query {
    const char* all = "";
    const char* any = "";
    const char* except = "";
    const char* phrase = "";
    const char* regex = "";
    QList<qint32> books;  // empty: every book
    bool morph = false;
};

// Runs a search the way the panel does.
inline bool runSearch(TLocalData& ld, const TCorpus& corpus, const Query& q) {
    ld.PreSearchInit();
    ld.ClearSearchResults();
    ld.MorphSearch = q.morph;
    ld.SetAllWordsSrch(QString::fromUtf8(q.all));
    ld.InitialSrchString = QString::fromUtf8(q.all);
    ld.SetAnyWords(QString::fromUtf8(q.any));
    ld.SetExceptWords(QString::fromUtf8(q.except));
    ld.SetExactPhrase(QString::fromUtf8(q.phrase));
    ld.RegExpSearchString = QString::fromUtf8(q.regex).trimmed();
    ld.ReadBookIDInformation(q.books.isEmpty() ? corpus.combo2idbook : q.books);
    return ld.ExecuteSearchOverContent();
}

}  // namespace velmar::test
