// velmar-cli collection: a saved collection file turned into a document;
// bench collection.
#include "bookmarks/office_convert.h"
#include "bookmarks/podborka.h"
#include "bookmarks/podborka_maker.h"
#include "common/errors.h"
#include "common/text_file.h"
#include "settings/parameters.h"
#include "tools/cli_common.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <vector>

namespace velmar::cli {

namespace {

const QString kUsage = QStringLiteral(
    "usage: collection export COLLECTION.xml --html|--odt|--txt|--csv|--wiki OUT\n"
    "                  [--cites[=0|1]] [--comments[=0|1]] [--fulltext[=0|1]] [--search TEXT]");

// "--name" is on, "--name=0" off, "--name=1" on; empty when args[i] is not --name.
std::optional<bool> switchArg(const QString& arg, const QString& name) {
    // "--cites" and "--cites=1" give true, "--cites=0" gives false. Anything else, such as
    // "--cites=2", gives nullopt and falls through to the later branches, where it ends in the
    // usage error.
    if (arg == name) return true;
    if (arg == name + QStringLiteral("=1")) return true;
    if (arg == name + QStringLiteral("=0")) return false;
    return std::nullopt;
}

int exportCollection(const Invocation& inv) {
    // Skips "collection export". The rest may come in any order: switches, one format with its
    // output path, and one source file.
    QStringList args = inv.args.mid(2);
    QString source, format, target, search;
    // Switches override only the fields named on the command line.
    TPodborkaChoices choices;  // the panel's defaults
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (const auto on = switchArg(a, QStringLiteral("--cites"))) {
            choices.addcites = *on;
        } else if (const auto on2 = switchArg(a, QStringLiteral("--comments"))) {
            choices.addcomments = *on2;
        } else if (const auto on3 = switchArg(a, QStringLiteral("--fulltext"))) {
            choices.addfulltext = *on3;
        } else if (a == QLatin1String("--search")) {
            if (args.isEmpty()) throw CliError{kExitBadInput, kUsage};
            search = args.takeFirst();
        } else if (QStringList{QStringLiteral("--html"), QStringLiteral("--odt"), QStringLiteral("--txt"), QStringLiteral("--csv"), QStringLiteral("--wiki")}.contains(a)) {
            // Only one format may be given, and it must be followed by the output path. The stored
            // format drops the dashes, e.g. "--odt" becomes "odt".
            if (!format.isEmpty() || args.isEmpty()) throw CliError{kExitBadInput, kUsage};
            format = a.mid(2);
            target = args.takeFirst();
        } else if (source.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            // The first argument not starting with "--" is the source. A second such argument, or
            // an unknown option, is a usage error.
            source = a;
        } else {
            throw CliError{kExitBadInput, kUsage};
        }
    }
    if (source.isEmpty() || format.isEmpty()) throw CliError{kExitBadInput, kUsage};
    // Asking for LibreOffice first: without it nothing is to be loaded.
    const QString soffice = format == QLatin1String("odt") ? FindLibreOffice() : QString();
    // For the ODT format an empty path means LibreOffice was not found. The command fails with
    // exit 1 and points the reader to --html.
    if (format == QLatin1String("odt") && soffice.isEmpty())
        throw CliError{kExitFailure, kNoLibreOffice + QStringLiteral(" Сохраните подборку в HTML (--html).")};

    auto corpus = loadHome(inv.home);
    // Settings are read from the home's settings file only when it exists; otherwise the defaults
    // of TZvParameters are used.
    TZvParameters params;
    if (QFileInfo::exists(corpus->folders.settingsFile()))
        params.LoadFromIniFile(corpus->folders.settingsFile(), corpus->folders.program);
    TCorpusArticles articles(*corpus);
    TBookmarkRecords records;
    TPodborka list(records, articles);
    // A collection file that cannot be read turns into exit code 2 with the reader's message.
    try {
        LoadPodborkaXmlFile(list, source);
    } catch (const EConvertError& e) {
        throw CliError{kExitBadInput, e.message()};
    }
    // Only the checked items are exported, while list.count() is printed as the total. With 10
    // items, 7 checked and 1 missing, the report reads "6 of 10".
    const std::vector<TBookmarkItem*> items = list.CheckedItems();

    int missing = 0;
    // Text and CSV are built directly from the items, without TPodborkaMaker. CSV does not use the
    // switches.
    if (format == QLatin1String("txt")) {
        writeFileAtomically(target, encodeText(PodborkaToText(items, *corpus, choices, &missing)));
    } else if (format == QLatin1String("csv")) {
        writeFileAtomically(target, encodeText(PodborkaToCsv(items, *corpus, &missing)));
    } else {
        // HTML, wiki and ODT all go through the maker, which does not ask for parameters. wiki
        // only sets wikiformat; the result is still saved with SavePodborkaHtml.
        TPodborkaMaker m(*corpus, params);
        m.askparams = false;
        m.SetChoices(choices);
        m.wikiformat = format == QLatin1String("wiki");
        m.srchString = search;
        m.items = items;
        m.MakePodborka();
        missing = m.missingItems;
        if (!m.Notes().isEmpty()) err(m.Notes());
        if (m.podborkaTxt.isEmpty()) throw CliError{kExitFailure, QStringLiteral("nothing to export")};
        if (format != QLatin1String("odt")) {
            SavePodborkaHtml(m.podborkaTxt, target);
        } else {
            // The HTML is written into a temporary folder and converted from there with a limit of
            // 120000. The folder is removed at the end of this block, after the conversion.
            QTemporaryDir tmp;
            const QString html = tmp.filePath(QStringLiteral("podborka.html"));
            SavePodborkaHtml(m.podborkaTxt, html);
            const TOfficeConversion r = ConvertHtmlToOdt(html, target, 120000, soffice);
            if (!r.ok) throw CliError{kExitFailure, r.message};
        }
        // This branch also subtracts the items outside the groups. It returns here, so the
        // missing-items note below is printed only for text and CSV.
        out(QStringLiteral("%1 of %2 items written to %3").arg(int(items.size()) - missing - m.outsideGroups).arg(list.count()).arg(target));
        return kExitOk;
    }
    if (missing > 0) err(QStringLiteral("Пропущено элементов, чьих статей или книг больше нет: %1").arg(missing));
    out(QStringLiteral("%1 of %2 items written to %3").arg(int(items.size()) - missing).arg(list.count()).arg(target));
    return kExitOk;
}

}  // namespace

int runCollection(const Invocation& inv) {
    if (inv.args.size() >= 2 && inv.args[1] == QLatin1String("export")) return exportCollection(inv);
    throw CliError{kExitBadInput, kUsage};
}

// A corpus in memory of `count` articles with texts of about `chars`
// characters each, in a book of group 3, and a collection of all of them with
// a cite and a comment each; the median time of building its HTML document.
int benchCollection(int runs, int count, int chars) {
    // The corpus lives under a temporary folder and holds one book, id 3 of group 3. The articles
    // are added straight into allarticles.
    QTemporaryDir dir;
    TCorpus corpus(dir.path() + u'/');
    auto book = std::make_unique<TZvSearchBook>();
    book->id = 3;
    book->id_group = 3;
    book->bookname = QStringLiteral("Книга");
    corpus.books[3] = std::move(book);
    const QStringList words = {QStringLiteral("свет"), QStringLiteral("путь"), QStringLiteral("учение"), QStringLiteral("огненный"), QStringLiteral("мир"),
                               QStringLiteral("сердце"), QStringLiteral("знание"), QStringLiteral("труд"), QStringLiteral("красота"), QStringLiteral("дух")};
    // The fixed seed gives the same texts, and the same link targets, in every run of the
    // benchmark.
    QRandomGenerator rnd(20261213);
    for (int id = 1; id <= count; ++id) {
        auto a = std::make_unique<TZvSearchArticle>(id);
        a->id_book = 3;
        a->id_group = 3;
        a->wikititle = QStringLiteral("Статья %1").arg(id);
        QString text;
        // Each round adds 40 random words and one link to an article from 1 to count, until the
        // text reaches chars. The texts therefore end somewhat longer than chars.
        while (text.size() < chars) {
            for (int w = 0; w < 40; ++w) text += words[rnd.bounded(int(words.size()))] + u' ';
            text += QStringLiteral("[[#artid%1#|ссылка]].\r\n").arg(rnd.bounded(count) + 1);
        }
        a->parcont1 = text;
        corpus.allarticles.push_back(std::move(a));
    }
    TCorpusArticles articles(corpus);
    TBookmarkRecords records;
    TPodborka list(records, articles);
    // Each article becomes one item, with a two-line comment and a cite holding "<…>", so the HTML
    // has to escape the cite's angle brackets.
    for (int id = 1; id <= count; ++id)
        list.AddItem2Podborka(id, 3, QString(), QStringLiteral("комментарий\r\nв две строки"),
                              QStringLiteral("цитата <%1>").arg(id), QStringLiteral("Статья %1").arg(id));
    TZvParameters params;
    std::vector<double> ms;
    qsizetype size = 0;
    for (int r = 0; r < runs; ++r) {
        TPodborkaMaker m(corpus, params);
        m.askparams = false;
        // All three additions are on, so the document holds the full texts, cites and comments.
        m.addfulltext = m.addcites = m.addcomments = true;
        m.items = list.CheckedItems();
        QElapsedTimer t;
        t.start();
        m.MakePodborka();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        size = m.podborkaTxt.size();
    }
    // After sorting, ms[size / 2] is reported as the median. For 5 runs that is the third time;
    // for 4 runs it is the third, not an average.
    std::sort(ms.begin(), ms.end());
    out(QStringLiteral("collection of %1 items with full texts (%2 characters each) to HTML: median %3 ms over %4 runs "
                       "(fastest %5 ms, slowest %6 ms); document %7 characters")
            .arg(count)
            .arg(chars)
            .arg(ms[ms.size() / 2], 0, 'f', 1)
            .arg(runs)
            .arg(ms.front(), 0, 'f', 1)
            .arg(ms.back(), 0, 'f', 1)
            .arg(size));
    return kExitOk;
}

}  // namespace velmar::cli
