// velmar-cli render: an article page as the article view loads it.
#include "reading/article_page.h"
#include "settings/parameters.h"
#include "tools/cli_common.h"

#include <QFileInfo>

#include <optional>

namespace velmar::cli {

namespace {

const QString kUsage =
    QStringLiteral("usage: render ID [--highlight WORD ...] [--hidetags 0|1] [--links 0|1] [--wiki]");

// Reads the value after a 0|1 option: "0" gives false and "1" gives true. Any other value, or no
// value left, is a usage error that names the option.
bool takeSwitch(QStringList& args, const QString& opt) {
    if (args.isEmpty()) throw CliError{kExitBadInput, opt + QStringLiteral(" needs 0 or 1")};
    const QString v = args.takeFirst();
    if (v == QLatin1String("0")) return false;
    if (v == QLatin1String("1")) return true;
    throw CliError{kExitBadInput, opt + QStringLiteral(" takes 0 or 1, not '%1'").arg(v)};
}

}  // namespace

int runRender(const Invocation& inv) {
    QStringList args = inv.args.mid(1);
    std::optional<qint32> id;
    QStringList words;
    std::optional<bool> hidetags, links;
    bool wiki = false;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--highlight")) {
            // Words are taken greedily. An article id written after the --highlight words is read
            // as one more word, so the id must come first.
            if (args.isEmpty()) throw CliError{kExitBadInput, QStringLiteral("--highlight needs a word")};
            // Every following argument up to the next option is a word.
            do words << args.takeFirst();
            while (!args.isEmpty() && !args.first().startsWith(QLatin1String("--")));
        } else if (a == QLatin1String("--hidetags")) {
            hidetags = takeSwitch(args, a);
        } else if (a == QLatin1String("--links")) {
            links = takeSwitch(args, a);
        } else if (a == QLatin1String("--wiki")) {
            wiki = true;
        } else if (!id) {
            // The first bare argument becomes the id. Any later bare argument falls through to the
            // usage error below.
            bool ok = false;
            id = a.toInt(&ok);
            if (!ok) throw CliError{kExitBadInput, QStringLiteral("'%1' is not an article id").arg(a)};
        } else {
            throw CliError{kExitBadInput, kUsage};
        }
    }
    if (!id) throw CliError{kExitBadInput, kUsage};

    auto corpus = loadHome(inv.home);
    corpus->ShowMessage = [](const QString& m) { err(m); };
    TZvParameters params;
    // Settings are read only when the home has a settings file; otherwise the parameter defaults
    // apply.
    if (QFileInfo::exists(corpus->folders.settingsFile()))
        params.LoadFromIniFile(corpus->folders.settingsFile(), corpus->folders.program);
    const TZvSearchArticle* article = corpus->GetArticleByID(*id);
    if (!article) throw CliError{kExitBadInput, QStringLiteral("no article with id %1").arg(*id)};

    // The article view always hides the markup; links follow the reader's setting.
    const bool deltags = hidetags.value_or(true);
    // An explicit --links wins; without it, the reader's ShowWikiLinks setting decides.
    const bool showLinks = links.value_or(params.ShowWikiLinks);
    const TRenderContext ctx{*corpus, params};
    const QStringList list = MakeHighlightWordsList(words);
    THighlightResult r;
    // With --wiki, the page is generated in wiki format and highlighted afterwards, instead of
    // going through BuildArticlePage.
    if (wiki) {
        TGenerateOptions o;
        o.deltags = deltags;
        o.ShowLinks = showLinks;
        o.wikiformat = true;
        r = HighlightSrchWords(GenerateForWebBrowser(*article, ctx, o), list);
    } else {
        r = BuildArticlePage(*article, ctx, list, deltags, showLinks);
    }
    // The page goes to stdout, while the trimmed summary and the highlight count go to stderr.
    // Redirecting stdout therefore captures only the page.
    out(r.page);
    err(r.summary.trimmed());
    err(QString::number(r.count));
    return kExitOk;
}

}  // namespace velmar::cli
