// velmar-cli commands of the tokenizer and the word index.
#include "search/reindex.h"
#include "search/tokenizer.h"
#include "search/word_index.h"
#include "tools/cli_common.h"

#include <QFileInfo>

namespace velmar::cli {

namespace {

// "1,2,5" → switches for groups 1..6.
std::array<bool, 7> parseGroups(const QString& text) {
    // Index 0 stays unused so that group numbers index the array directly. For example, "1, 5"
    // sets on[1] and on[5], and an empty text leaves every switch off.
    std::array<bool, 7> on{};
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int g = part.trimmed().toInt(&ok);
        if (!ok || g < 1 || g > 6)
            throw CliError{kExitBadInput, QStringLiteral("--groups takes numbers from 1 to 6, not '%1'").arg(part)};
        on[size_t(g)] = true;
    }
    return on;
}

// Takes the value after an option. The value is not checked, so it may itself look like an option.
QString takeValue(QStringList& args, const QString& opt) {
    if (args.isEmpty()) throw CliError{kExitBadInput, opt + QStringLiteral(" needs a value")};
    return args.takeFirst();
}

// A missing main.dat only produces a warning; loading from the index folder goes ahead regardless.
void loadIndex(TWordsIndex& index, const TCorpus& corpus) {
    if (!QFileInfo::exists(corpus.folders.idx() + QStringLiteral("main.dat")))
        err(QStringLiteral("warning: the home has no word index yet (run: velmar-cli reindex)"));
    index.LoadIndexFromDir(corpus.folders.idx());
}

}  // namespace

int runWords(const Invocation& inv) {
    TGetWordsFlags flags;
    QStringList args = inv.args.mid(1);
    QString text;
    bool haveText = false;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--dup"))
            flags.dup = true;
        else if (a == QLatin1String("--search"))
            flags.useForSearch = true;
        else if (a == QLatin1String("--case"))
            flags.casesensitive = true;
        else if (a == QLatin1String("--keep-braces"))
            flags.ignore_braces = false;
        else if (a == QLatin1String("--")) {
            // "--" ends option parsing. All remaining arguments are joined with single spaces into
            // the text, replacing any text given earlier.
            text = args.join(u' ');
            haveText = true;
            break;
        } else if (!haveText) {
            // A single bare argument is the text; several words need quoting or "--".
            text = a;
            haveText = true;
        } else {
            throw CliError{kExitBadInput, QStringLiteral("usage: words [--dup] [--search] [--case] [--keep-braces] TEXT")};
        }
    }
    if (!haveText)
        throw CliError{kExitBadInput, QStringLiteral("usage: words [--dup] [--search] [--case] [--keep-braces] TEXT")};
    // Prints each word GetWords yields for the text under the chosen flags, one per line.
    for (const QString& w : GetWords(text, flags)) out(w);
    return kExitOk;
}

int runReindex(const Invocation& inv) {
    if (inv.args.size() != 1) throw CliError{kExitBadInput, QStringLiteral("usage: reindex")};
    auto corpus = loadHome(inv.home);
    TWordsIndex index;
    // Prints the report FullReindex returns for the corpus and a fresh index.
    out(FullReindex(*corpus, index));
    return kExitOk;
}

int runIndexPage(const Invocation& inv) {
    QStringList args = inv.args.mid(1);
    QString prefix;
    int from = 1;
    std::optional<std::array<bool, 7>> groups;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--prefix")) {
            prefix = takeValue(args, a);
        } else if (a == QLatin1String("--from")) {
            bool ok = false;
            from = takeValue(args, a).toInt(&ok);
            if (!ok || from < 1) throw CliError{kExitBadInput, QStringLiteral("--from takes a number from 1")};
        } else if (a == QLatin1String("--groups")) {
            groups = parseGroups(takeValue(args, a));
        } else {
            throw CliError{kExitBadInput, QStringLiteral("usage: index-page [--prefix P] [--from N] [--groups 1,2,...]")};
        }
    }
    auto corpus = loadHome(inv.home);
    TWordsIndex index;
    loadIndex(index, *corpus);
    index.cur_search = prefix;
    index.w_from = from;
    // The window is 50 entries wide; for example, --from 51 asks for entries 51 to 100.
    index.w_to = from + 49;
    // Without --groups, the index keeps its own group switches.
    if (groups) index.groupSwitches = *groups;
    out(index.FillWWW());
    return kExitOk;
}

int runWordArticles(const Invocation& inv) {
    QStringList args = inv.args.mid(1);
    QString word;
    std::optional<std::array<bool, 7>> groups;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--groups"))
            groups = parseGroups(takeValue(args, a));
        else if (word.isEmpty())
            word = a;
        else
            throw CliError{kExitBadInput, QStringLiteral("usage: word-articles WORD [--groups 1,2,...]")};
    }
    if (word.isEmpty()) throw CliError{kExitBadInput, QStringLiteral("usage: word-articles WORD [--groups 1,2,...]")};

    auto corpus = loadHome(inv.home);
    TWordsIndex index;
    loadIndex(index, *corpus);
    // The word goes through the tokenizer with braces ignored. If it yields anything other than
    // exactly one word, nothing is looked up and nothing is printed.
    const QStringList forms = GetWords(word, {.ignore_braces = true});
    const TWordRoot* node = forms.size() == 1 ? index.FindWord(forms[0]) : nullptr;
    if (!node || node->id < 0) return kExitOk;  // a word the index does not hold is in no article
    for (const auto& a : corpus->allarticles) {
        // With --groups, articles outside groups 1..6 or in a switched-off group are skipped; for
        // example, --groups 2 prints only articles of group 2.
        if (groups && (a->id_group < 1 || a->id_group > 6 || !(*groups)[size_t(a->id_group)])) continue;
        if (a->HasWordById(node->id)) out(QString::number(a->Fid));
    }
    return kExitOk;
}

}  // namespace velmar::cli
