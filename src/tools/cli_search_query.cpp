// velmar-cli search: the search engine over a home's corpus, run the way the
// search panel runs it.
#include "common/errors.h"
#include "search/local_data.h"
#include "search/morphology.h"
#include "search/word_index.h"
#include "settings/parameters.h"
#include "tools/cli_common.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace velmar::cli {

namespace {

const QString kUsage = QStringLiteral(
    "usage: search [--all Q] [--any W] [--none W] [--phrase P] [--regex RE] [--books ID,...] [--morph]\n"
    "              [--sort book|date] [--hide-duplicates] [--json] [--save FILE] [--load FILE]");

// Holds the parsed command line; a repeated option keeps its last value.
struct SearchOptions {
    QString all, any, none, phrase, regex;
    std::optional<QString> books;  // the --books text; unset: every book
    bool morph = false;
    bool byDate = false;
    bool hideDuplicates = false;
    bool json = false;
    QString save, load;

    // A query exists when any word field or the regex has non-blank text. The phrase counts even
    // when it holds only spaces, because it is not trimmed.
    bool hasQuery() const {
        return !all.trimmed().isEmpty() || !any.trimmed().isEmpty() || !none.trimmed().isEmpty() ||
               !phrase.isEmpty() || !regex.trimmed().isEmpty();
    }
};

// Takes an option's value, adding the usage text to the error when none is left.
QString value(QStringList& args, const QString& opt) {
    if (args.isEmpty()) throw CliError{kExitBadInput, opt + QStringLiteral(" needs a value\n") + kUsage};
    return args.takeFirst();
}

SearchOptions parseOptions(QStringList args) {
    SearchOptions o;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--all"))
            o.all = value(args, a);
        else if (a == QLatin1String("--any"))
            o.any = value(args, a);
        else if (a == QLatin1String("--none"))
            o.none = value(args, a);
        else if (a == QLatin1String("--phrase"))
            o.phrase = value(args, a);
        else if (a == QLatin1String("--regex"))
            o.regex = value(args, a);
        else if (a == QLatin1String("--books"))
            o.books = value(args, a);
        else if (a == QLatin1String("--morph"))
            o.morph = true;
        else if (a == QLatin1String("--hide-duplicates"))
            o.hideDuplicates = true;
        else if (a == QLatin1String("--json"))
            o.json = true;
        else if (a == QLatin1String("--save"))
            o.save = value(args, a);
        else if (a == QLatin1String("--load"))
            o.load = value(args, a);
        else if (a == QLatin1String("--sort")) {
            const QString s = value(args, a);
            if (s != QLatin1String("book") && s != QLatin1String("date"))
                throw CliError{kExitBadInput, QStringLiteral("--sort takes book or date, not '%1'").arg(s)};
            o.byDate = s == QLatin1String("date");
        } else {
            throw CliError{kExitBadInput, QStringLiteral("unknown option '%1'\n").arg(a) + kUsage};
        }
    }
    // A loaded search replaces the query, so query fields, --books and --morph cannot be combined
    // with --load. --sort, --hide-duplicates, --json and --save still apply.
    if (!o.load.isEmpty() && (o.hasQuery() || o.books || o.morph))
        throw CliError{kExitBadInput, QStringLiteral("--load takes no query options")};
    // Without --load, at least one query field must hold text.
    if (o.load.isEmpty() && !o.hasQuery())
        throw CliError{kExitBadInput, QStringLiteral("nothing to search for\n") + kUsage};
    return o;
}

// Turns "3, 7" into [3, 7]. Any part that is not a number or names no book is rejected, and a text
// of only commas is rejected as empty. Repeated ids are kept.
QList<qint32> parseBooks(const QString& text, const TCorpus& corpus) {
    QList<qint32> ids;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint32 id = part.trimmed().toInt(&ok);
        if (!ok || !corpus.book(id))
            throw CliError{kExitBadInput, QStringLiteral("--books: no book with id '%1'").arg(part.trimmed())};
        ids << id;
    }
    if (ids.isEmpty()) throw CliError{kExitBadInput, QStringLiteral("--books needs at least one book id")};
    return ids;
}

// When opening the dictionary throws, --morph degrades to a warning and a null dictionary, and the
// search goes on without word forms.
std::unique_ptr<TphpMorphy> openDictionary(const QString& home) {
    try {
        return InitMorphology(home + QStringLiteral("data"));
    } catch (const EVelmarError& e) {
        err(QStringLiteral("warning: no morphological dictionary, word forms are not searched (") + e.message() +
            u')');
        return nullptr;
    }
}

// Rows come from PutSearchInListBox. JSON output is one object; plain output is one tab-separated
// line per row (id, book, caption), followed by count, highlight and brief lines.
void printResults(TLocalData& ld, bool json) {
    const QList<TSearchListRow> rows = ld.PutSearchInListBox();
    if (json) {
        QJsonArray results;
        for (const TSearchListRow& row : rows)
            results.append(QJsonObject{{QStringLiteral("id"), row.result->art_id},
                                       {QStringLiteral("book"), row.result->book_id},
                                       {QStringLiteral("caption"), row.caption()}});
        printJson(QJsonDocument(QJsonObject{
            {QStringLiteral("results"), results},
            {QStringLiteral("count"), qint64(rows.size())},
            {QStringLiteral("highlight"), QJsonArray::fromStringList(ld.SearchAllWordsList)},
            {QStringLiteral("brief"), ld.GetBriefInformationAboutSearch()},
        }));
        return;
    }
    for (const TSearchListRow& row : rows)
        out(QStringLiteral("%1\t%2\t%3").arg(row.result->art_id).arg(row.result->book_id).arg(row.caption()));
    out(QStringLiteral("count: %1").arg(rows.size()));
    for (const QString& w : ld.SearchAllWordsList) out(QStringLiteral("highlight: ") + w);
    out(QStringLiteral("brief: ") + ld.GetBriefInformationAboutSearch());
}

}  // namespace

int runSearchQuery(const Invocation& inv) {
    const SearchOptions o = parseOptions(inv.args.mid(1));
    auto corpus = loadHome(inv.home);
    corpus->ShowMessage = [](const QString& m) { err(m); };
    TZvParameters params;
    if (QFileInfo::exists(corpus->folders.settingsFile()))
        params.LoadFromIniFile(corpus->folders.settingsFile(), corpus->folders.program);
    // Without --books, every book in combo2idbook is searched.
    const QList<qint32> books = o.books ? parseBooks(*o.books, *corpus) : corpus->combo2idbook;
    const std::unique_ptr<TphpMorphy> phm = o.morph ? openDictionary(inv.home) : nullptr;

    // The spelling variants only matter to a saved search, which the reader
    // shows; the index is read only then, and only when the home has one.
    TWordsIndex index;
    const bool withIndex = !o.save.isEmpty() && o.load.isEmpty() &&
                           QFileInfo::exists(corpus->folders.idx() + QStringLiteral("main.dat"));
    if (withIndex) index.LoadIndexFromDir(corpus->folders.idx());

    TLocalData ld(*corpus, params, withIndex ? &index : nullptr, phm.get());
    // A loaded search skips the query steps. A new one is reset, given each query part and the
    // book list, and run over content; then its highlight words and spelling variants are
    // collected.
    if (!o.load.isEmpty()) {
        ld.LoadFromFile(o.load);
    } else {
        ld.PreSearchInit();
        ld.ClearSearchResults();
        // Follows whether a dictionary was actually opened, not the --morph flag alone.
        ld.MorphSearch = phm != nullptr;
        ld.SetAllWordsSrch(o.all);
        ld.InitialSrchString = o.all;
        ld.SetAnyWords(o.any);
        ld.SetExceptWords(o.none);
        ld.SetExactPhrase(o.phrase);
        ld.RegExpSearchString = o.regex.trimmed();
        ld.ReadBookIDInformation(books);
        try {
            ld.ExecuteSearchOverContent();
        } catch (const EVelmarError& e) {
            // An engine error during the search becomes a bad-input exit carrying the engine's
            // message.
            throw CliError{kExitBadInput, e.message()};
        }
        ld.GetIDWords(ld.SearchAllWordsList);
        ld.ConstructWordVarList();
    }
    // Sort type 1 orders by date and 0 by book. It is set here so that both new and loaded
    // searches follow --sort.
    ld.needtosorttype = o.byDate ? 1 : 0;
    if (o.hideDuplicates) ld.HideDuplicates();
    printResults(ld, o.json);
    // The search is saved only after its results have been printed.
    if (!o.save.isEmpty()) ld.SaveToFile(o.save);
    return kExitOk;
}

}  // namespace velmar::cli
